// Auto-adder for Concord: file areas in "FAREAS.DAT", whose record size is
// the ConcordRecordSize setting (at most 391 bytes); "CONFIG.DAT" counts
// the changes to the area list.
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

inline constexpr uint16_t kConcordBufferSize = 391;

// offset, form, size, limit, value
inline constexpr RecordField kConcordFields[] = {
    {8, FieldForm::LenStr, 60, 0, FieldValue::Tag},
    {160, FieldForm::LenStr, 67, 0, FieldValue::Directory},
    {228, FieldForm::LenStr, 8, 0, FieldValue::TagKey},
    {311, FieldForm::LenStr, 79, 0, FieldValue::DirFilesBbs},
};

inline constexpr BinaryLayout kConcordLayout{"FAREAS.DAT",          0, kConcordBufferSize,
                                             TemplateRule::Counted, 0, {DirForm::LenStr, 160, 67},
                                             kConcordFields};
static_assert(LayoutFits(kConcordLayout));

class TAutoAdder_Concord : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_Concord() : TBinaryAutoAdder(kConcordLayout) {}

  // AreaIdText(): empty when bit 9 of the new record's 32-bit field at 4 is
  // set; else BBSPath2 followed by the eight hexadecimal digits of the
  // complement of the CRC-32 of the upper-cased description.
  std::string AreaIdText() override;
  // AfterAppend(): adds 1 to the 32-bit counter at byte 34 of "CONFIG.DAT"
  // when that file can be opened and holds it.
  void AfterAppend() override;

 protected:
  uint32_t RecordSize() const override;
};

}  // namespace bbs
