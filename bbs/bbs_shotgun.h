// Auto-adder for ShotGun: file areas in "FA000000.DAT", 304-byte records
// that carry their own area number; the new record also goes into the area
// file of its group, "FA" + the group number in six digits + ".DAT".
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

namespace shotgun {
inline constexpr uint16_t kGroup = 41;   // 16-bit, taken from the template
inline constexpr uint16_t kAreaId = 43;  // LenStr[50]
inline constexpr uint16_t kAreaIdCap = 50;
inline constexpr uint16_t kAreaNumber = 171;  // 16-bit
}  // namespace shotgun

// offset, form, size, limit, value
inline constexpr RecordField kShotGunFields[] = {
    {0, FieldForm::LenStr, 40, 0, FieldValue::Description},
    {shotgun::kAreaId, FieldForm::LenStr, shotgun::kAreaIdCap, 0, FieldValue::DirTag12},
    {111, FieldForm::LenStr, 40, 0, FieldValue::Directory},
    {152, FieldForm::LenStr, 12, 0, FieldValue::Tag12},
    {165, FieldForm::U16, 0, 0, FieldValue::Zero},
    {167, FieldForm::U32, 0, 0, FieldValue::Zero},
    {shotgun::kAreaNumber, FieldForm::U16, 0, 0, FieldValue::AreaNumber},
};

inline constexpr BinaryLayout kShotGunLayout{"FA000000.DAT",
                                             304,
                                             304,
                                             TemplateRule::NumberAt,
                                             shotgun::kAreaNumber,
                                             {DirForm::LenStr, 111, 40},
                                             kShotGunFields};
static_assert(LayoutFits(kShotGunLayout));

class TAutoAdder_ShotGun : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_ShotGun() : TBinaryAutoAdder(kShotGunLayout) {}

  // ResetTemplate(): also clears the two record positions and the highest
  // area number seen.
  void ResetTemplate() override;
  // AppendArea(): appends to "FA000000.DAT", then to the group's area file
  // (created with its directory when missing, skipped when that fails;
  // group 0 is the main file itself and gets no second copy). False when
  // the highest area number is already 65535.
  bool AppendArea() override;
  // AreaIdText(): the new record's field 43 (the directory and the first 12
  // characters of the tag).
  std::string AreaIdText() override;
  // NewAreaNumber(): the new record's area number.
  uint16_t NewAreaNumber() override;
  uint32_t BBSRecordPos1() override { return Pos1; }
  uint32_t BBSRecordPos2() override { return Pos2; }

 protected:
  void OnRecordRead(std::span<const uint8_t> rec) override;
  // AreaNumberValue(): one more than the highest area number read.
  uint16_t AreaNumberValue() const override { return static_cast<uint16_t>(Highest + 1); }

 private:
  uint16_t Highest = 0;
  uint32_t Pos1 = 0;
  uint32_t Pos2 = 0;
};

}  // namespace bbs
