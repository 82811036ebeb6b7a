// Auto-adder for ProBoard: file areas in "FILECFG.PRO", 266-byte records of
// NUL-filled character fields.
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

// offset, form, size, limit, value[, rule, other]
inline constexpr RecordField kProBoardFields[] = {
    {0, FieldForm::Chars, 80, 0, FieldValue::Description},
    {80, FieldForm::Chars, 80, 0, FieldValue::DirFilesBbs},
    {160, FieldForm::Chars, 80, 0, FieldValue::Directory},
};

inline constexpr BinaryLayout kProBoardLayout{
    "FILECFG.PRO",  266, 266, TemplateRule::Counted, 0, {DirForm::CharsToNul, 160, 80},
    kProBoardFields};
static_assert(LayoutFits(kProBoardLayout));

class TAutoAdder_ProBoard : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_ProBoard() : TBinaryAutoAdder(kProBoardLayout) {}
  // AreaIdText(): the directory followed by "FILES.BBS".
  std::string AreaIdText() override;
};

}  // namespace bbs
