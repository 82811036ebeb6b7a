// Auto-adder for TAG: file boards in "FBOARDS.DAT", 135-byte records.
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

// offset, form, size, limit, value[, rule, other]
inline constexpr RecordField kTAGFields[] = {
    {0, FieldForm::LenStr, 39, 0, FieldValue::Description},
    {40, FieldForm::LenStr, 8, 0, FieldValue::Files},
    {49, FieldForm::LenStr, 30, 0, FieldValue::Directory},
    // the upload directory follows when it was empty or the same
    {80, FieldForm::LenStr, 30, 0, FieldValue::Directory, WriteRule::EmptyOrSameAsOther, 49},
};

inline constexpr BinaryLayout kTAGLayout{
    "FBOARDS.DAT", 135, 135, TemplateRule::Counted, 0, {DirForm::LenStr, 49, 30}, kTAGFields};
static_assert(LayoutFits(kTAGLayout));

class TAutoAdder_TAG : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_TAG() : TBinaryAutoAdder(kTAGLayout) {}
  // AreaIdText(): the directory followed by "FILES".
  std::string AreaIdText() override;
};

}  // namespace bbs
