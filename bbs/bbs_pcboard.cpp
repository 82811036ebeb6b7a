/*
 * Reads the template conference from a file whose record size is found at run time, then appends
 * the new area to the two list files that conference names. The order of calls matters: opening
 * sets Size, the path check uses it to load Template, and appending takes both file names from
 * there.
 */
#include "bbs/bbs_pcboard.h"

#include <algorithm>

#include "base/strutil.h"
#include "bbs/filehelp.h"
#include "platform/checked_io.h"
#include "platform/io_result.h"

namespace bbs {

const AutoAdderClass TAutoAdder_PCBoard::kClass{"TAutoAdder_PCBoard",
                                                &MakeAdder<TAutoAdder_PCBoard>};

namespace {

// NameField(): a file name field, trimmed of blanks and NULs at both ends;
// a NUL left inside ends the name, so the name opened is the name checked.
std::string NameField(std::span<const uint8_t> rec, size_t off) {
  std::string s(reinterpret_cast<const char*>(rec.data() + off), pcboard::kNameWidth);
  platform::TrimText(s);
  // Without a NUL, find() gives npos and min() keeps the full length; the second trim drops blanks
  // the cut exposes.
  s.resize(std::min(s.size(), s.find('\0')));
  platform::TrimText(s);
  return s;
}

}  // namespace

bool TAutoAdder_PCBoard::OpenBBS() {
  AreaFile.name = BBSFile(Layout.areaFile);
  // Opened with 1-byte records, so that seeks count bytes and can step over the 2-byte size.
  if (OpenRecordFile(AreaFile, 1, false) != 0) return false;
  uint8_t b[2] = {};
  const int64_t got = platform::checked::FileRead(AreaFile.handle, b, 2);
  Size = platform::GetU16(b, 0);
  if (got == 2 && Size != 0 && Size <= Layout.bufferSize) return true;
  platform::checked::RecClose(AreaFile);
  return false;
}

bool TAutoAdder_PCBoard::AreaPathExists() {
  // With Size 500 and template number 3 the record starts at byte 2 + 3 * 500 = 1502.
  platform::checked::RecSeek(AreaFile, 2 + static_cast<int64_t>(TemplateNumber()) * Size);
  const int64_t got = platform::checked::FileRead(AreaFile.handle, Record.data(), Size);
  if (got == static_cast<int64_t>(Size)) Template = Record;
  return false;
}

bool TAutoAdder_PCBoard::AppendArea() {
  platform::RecordFile list;
  list.name = NameField(Template, pcboard::kDirListName);
  if (OpenRecordFile(list, pcboard::kDirRecordSize, false) != 0) return false;

  std::vector<uint8_t> rec(pcboard::kDirRecordSize, ' ');
  const std::string dir = Directory();
  const std::string texts[] = {dir + "DIR", dir, Description()};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& t = texts[i];
    // Longer texts are cut at 30 characters; a 16-character first text leaves bytes 16 to 29
    // blank.
    std::copy_n(t.begin(), std::min<size_t>(t.size(), pcboard::kDirFieldWidth),
                rec.begin() + static_cast<std::ptrdiff_t>(i * pcboard::kDirFieldWidth));
  }
  rec[pcboard::kDirFlag] = AreaFlag() == 255 ? 0 : 1;
  const int64_t count = platform::checked::RecCount(list);
  platform::checked::RecSeek(list, count);
  platform::checked::RecWrite(list, rec.data());
  platform::checked::RecClose(list);

  platform::TextFile paths;
  paths.name = NameField(Template, pcboard::kPathListName);
  // The directory record is already written, so failing to open the path list does not make the
  // result false.
  if (AppendTextFile(paths) == 0) {
    platform::TextWriteLn(paths, dir);
    platform::IoCheck();
    platform::checked::TextClose(paths);
  }
  return true;
}

std::string TAutoAdder_PCBoard::AreaIdText() {
  return Directory() + "DIR";
}

}  // namespace bbs
