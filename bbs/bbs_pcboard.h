// Auto-adder for PCBoard: the conferences in "CNAMES.@@@" (a 16-bit record
// size, then the records, numbered from 0) are only read; the new area goes
// into the template conference's directory list file (96-byte records) and
// its path list file (text).
#pragma once

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"

namespace bbs {

inline constexpr uint16_t kPCBoardBufferSize = 554;

// Fields of a conference record and of a directory list record.
namespace pcboard {
inline constexpr uint16_t kDirListName = 488;   // 33 characters
inline constexpr uint16_t kPathListName = 521;  // 33 characters
inline constexpr uint16_t kNameWidth = 33;
inline constexpr uint32_t kDirRecordSize = 96;
inline constexpr uint16_t kDirFieldWidth = 30;  // three fields at 0, 30 and 60
inline constexpr uint16_t kDirFlag = 95;
}  // namespace pcboard

inline constexpr BinaryLayout kPCBoardLayout{
    "CNAMES.@@@", 0, kPCBoardBufferSize, TemplateRule::None, 0, {DirForm::None, 0, 0}, {}};
static_assert(LayoutFits(kPCBoardLayout));
static_assert(pcboard::kPathListName + pcboard::kNameWidth <= kPCBoardBufferSize);

class TAutoAdder_PCBoard : public TBinaryAutoAdder {
 public:
  static const AutoAdderClass kClass;
  TAutoAdder_PCBoard() : TBinaryAutoAdder(kPCBoardLayout) {}

  // OpenBBS(): opens "CNAMES.@@@" and reads its record size; a file without
  // one, or with a size of 0 or above 554, counts as not opened.
  bool OpenBBS() override;
  // AreaPathExists(): loads the conference numbered by the template number
  // (from 0) and returns false: PCBoard has no directory check.
  bool AreaPathExists() override;
  // AppendArea(): appends the directory record and the path line; false
  // when the template's directory list file cannot be opened.
  bool AppendArea() override;
  // AreaIdText(): the directory followed by "DIR".
  std::string AreaIdText() override;

 protected:
  uint32_t RecordSize() const override { return Size; }

 private:
  uint32_t Size = 0;
};

}  // namespace bbs
