// Auto-adder for TriBBS: file areas in "FAREA.DAT", 4096-byte records of
// NUL-filled character fields. The user file "USERS.SPF" holds one byte per
// user and file area, so each user's entry is widened by one byte after an
// area is added.
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

// The widest user entry the copy takes: one byte fewer than its buffer.
// An area file that already holds this many areas takes no more, since the
// user file could not be widened for the new one.
inline constexpr uint32_t kTriBBSMaxAreas = 2047;

// offset, form, size, limit, value
inline constexpr RecordField kTriBBSFields[] = {
    {0, FieldForm::Chars, 41, 40, FieldValue::Description},
    {41, FieldForm::Chars, 81, 0, FieldValue::Directory},
    {203, FieldForm::Chars, 81, 0, FieldValue::DirFilesLst},
};

inline constexpr BinaryLayout kTriBBSLayout{
    "FAREA.DAT",  4096, 4096, TemplateRule::Counted, 0, {DirForm::CharsToNul, 41, 81},
    kTriBBSFields};
static_assert(LayoutFits(kTriBBSLayout));

class TAutoAdder_TriBBS : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_TriBBS() : TBinaryAutoAdder(kTriBBSLayout) {}

  // AreaIdText(): the directory followed by "FILES.LST".
  std::string AreaIdText() override;
  // AppendArea(): refuses, before anything is written, an area that the
  // user file cannot be widened for: an area file with no areas (entries of
  // 0 bytes) or with kTriBBSMaxAreas or more. Otherwise the common append.
  bool AppendArea() override;
  // AfterAppend(): rewrites "USERS.SPF" with every user's entry one zero
  // byte wider, keeping the old file as "USERS.AF" until the copy is done.
  // A failure is logged as a warning and leaves "USERS.SPF" as it was.
  void AfterAppend() override;
};

}  // namespace bbs
