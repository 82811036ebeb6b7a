// Auto-adder for QuickBBS: file areas in "FILECFG.DAT", 234-byte records.
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

// offset, form, size, limit, value[, rule, other]
inline constexpr RecordField kQuickBBSFields[] = {
    {0, FieldForm::LenStr, 66, 0, FieldValue::Description},
    {67, FieldForm::LenStr, 66, 0, FieldValue::Directory},
};

inline constexpr BinaryLayout kQuickBBSLayout{
    "FILECFG.DAT", 234, 234, TemplateRule::Counted, 0, {DirForm::LenStr, 67, 66}, kQuickBBSFields};
static_assert(LayoutFits(kQuickBBSLayout));

class TAutoAdder_QuickBBS : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_QuickBBS() : TBinaryAutoAdder(kQuickBBSLayout) {}
  // AreaIdText(): the directory followed by "FILES.BBS".
  std::string AreaIdText() override;
};

}  // namespace bbs
