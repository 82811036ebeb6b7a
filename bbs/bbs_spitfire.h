// Auto-adder for SpitFire: file areas in "SFFAREA.DAT", 268-byte records.
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

// offset, form, size, limit, value[, rule, other]
inline constexpr RecordField kSpitFireFields[] = {
    {4, FieldForm::LenStr, 40, 0, FieldValue::Description},
    {45, FieldForm::LenStr, 60, 0, FieldValue::Directory},
    // the upload directory follows when it was empty or the same
    {106, FieldForm::LenStr, 60, 0, FieldValue::Directory, WriteRule::EmptyOrSameAsOther, 45},
};

inline constexpr BinaryLayout kSpitFireLayout{
    "SFFAREA.DAT",  268, 268, TemplateRule::Counted, 0, {DirForm::LenStrToNul, 45, 60},
    kSpitFireFields};
static_assert(LayoutFits(kSpitFireLayout));

class TAutoAdder_SpitFire : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_SpitFire() : TBinaryAutoAdder(kSpitFireLayout) {}
  // AreaIdText(): the directory followed by "SFFILES.BBS".
  std::string AreaIdText() override;
};

}  // namespace bbs
