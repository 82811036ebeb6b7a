// Auto-adder for Renegade: file bases in "FBASES.DAT", 242-byte records.
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

// offset, form, size, limit, value[, rule, other]
inline constexpr RecordField kRenegadeFields[] = {
    {0, FieldForm::LenStr, 40, 0, FieldValue::Description},
    {41, FieldForm::LenStr, 12, 0, FieldValue::TagFileName},
    {54, FieldForm::LenStr, 40, 0, FieldValue::Directory},
    // the upload directory follows the download directory when it was the same
    {95, FieldForm::LenStr, 40, 0, FieldValue::Directory, WriteRule::SameAsOther, 54},
};

inline constexpr BinaryLayout kRenegadeLayout{
    "FBASES.DAT", 242, 242, TemplateRule::Counted, 0, {DirForm::LenStr, 54, 40}, kRenegadeFields};
static_assert(LayoutFits(kRenegadeLayout));

class TAutoAdder_Renegade : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_Renegade() : TBinaryAutoAdder(kRenegadeLayout) {}
  // AreaIdText(): BBSPath followed by the first 12 characters of the tag and ".DIR".
  std::string AreaIdText() override;
};

}  // namespace bbs
