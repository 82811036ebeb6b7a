// Auto-adder for RemoteAccess: file areas in "FILES.RA", 168-byte records,
// with the index "FILES.RDX" that maps an area number (entry position,
// from 1) to its record (record number + 1; 0 marks a free number).
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

// offset, form, size, limit, value
inline constexpr RecordField kRAFields[] = {
    {0, FieldForm::U16, 0, 0, FieldValue::AreaNumber},
    {4, FieldForm::LenStr, 40, 0, FieldValue::Description},
    {46, FieldForm::LenStr, 40, 0, FieldValue::Directory},
};

inline constexpr BinaryLayout kRALayout{
    "FILES.RA", 168, 168, TemplateRule::Counted, 0, {DirForm::LenStr, 46, 40}, kRAFields};
static_assert(LayoutFits(kRALayout));

class TAutoAdder_RA : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_RA() : TBinaryAutoAdder(kRALayout) {}

  // OpenBBS(): opens "FILES.RA"; when that succeeds, also tries the index
  // "FILES.RDX". The result depends on "FILES.RA" alone.
  bool OpenBBS() override;
  // AppendArea(): takes the first free area number of the index (or, with
  // no index, the record's number counted from 1), appends the record and
  // points the index entry at it. False when no 16-bit number is free or
  // the area file already holds 65535 records.
  bool AppendArea() override;
  // CloseBBS(): closes "FILES.RA" and the index when it was opened.
  void CloseBBS() override;
  // BBSFileName(): both file names, separated by a comma.
  std::string BBSFileName() override;
  uint16_t NewAreaNumber() override { return AreaNumber; }

 protected:
  // With the index open the template is the record whose area number (at
  // offset 0) is the template number; without it the counted record.
  bool IsTemplate(uint32_t n, std::span<const uint8_t> rec) const override;
  uint16_t AreaNumberValue() const override { return AreaNumber; }

 private:
  platform::RecordFile Index;
  int IndexResult = 2;
  uint16_t AreaNumber = 0;
};

}  // namespace bbs
