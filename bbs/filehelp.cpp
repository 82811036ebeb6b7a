/*
 * Wraps file opening, creation and deletion so that a failure comes back as a result code, and
 * adds a few text helpers. The wrappers fetch IoResult() straight after a platform call, before
 * another call can change the result. Where a file is created, a missing path leads to
 * ForceDirectory() and one more attempt; OpenRecordFile() and AppendTextFile() reach this through
 * the create functions.
 */
#include "bbs/filehelp.h"

#include <array>
#include <cstring>

#include "base/paths.h"
#include "base/run_errors.h"
#include "platform/checked_io.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace bbs {

namespace {

// DirExists(): true when `name` is an existing directory; leaves no result.
bool DirExists(const std::string& name) {
  const uint8_t a = platform::GetFileAttr(name);
  return platform::IoResult() == 0 && (a & platform::attr::kDirectory) != 0;
}

// The reflected CRC-32 table, built at compile time.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Each step shifts one bit out at the low end and applies the polynomial if that bit was set;
    // eight steps process one byte value.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x77073096u && kCrcTable[255] == 0x2D02EF8Du);

}  // namespace

int CreateRecordFile(platform::RecordFile& f, uint16_t recSize) {
  const std::string name = f.name;
  platform::RecRewrite(f, name, recSize);
  int r = platform::IoResult();
  // The second attempt is made only when ForceDirectory() confirms the path; otherwise the result
  // of the first attempt is returned.
  if (r == platform::run_error::kPathNotFound && ForceDirectory(platform::DirectoryPart(name))) {
    platform::RecRewrite(f, name, recSize);
    r = platform::IoResult();
  }
  return r;
}

int OpenRecordFile(platform::RecordFile& f, uint16_t recSize, bool create) {
  const std::string name = f.name;
  platform::RecReset(f, name, recSize);
  int r = platform::IoResult();
  if (!create ||
      (r != platform::run_error::kFileNotFound && r != platform::run_error::kPathNotFound))
    return r;
  if (r == platform::run_error::kPathNotFound) ForceDirectory(platform::DirectoryPart(name));
  r = CreateRecordFile(f, recSize);
  if (r != 0) return r;
  // CreateRecordFile() leaves the file open, so it is closed and opened again with RecReset(): a
  // new file then reaches the caller through the same call as an existing one.
  platform::checked::RecClose(f);
  platform::RecReset(f, name, recSize);
  return platform::IoResult();
}

int OpenTextForReading(platform::TextFile& f) {
  const std::string name = f.name;
  platform::TextReset(f, name);
  return platform::IoResult();
}

int CreateTextFile(platform::TextFile& f) {
  const std::string name = f.name;
  platform::TextRewrite(f, name);
  int r = platform::IoResult();
  if (r == platform::run_error::kPathNotFound && ForceDirectory(platform::DirectoryPart(name))) {
    platform::TextRewrite(f, name);
    r = platform::IoResult();
  }
  return r;
}

int AppendTextFile(platform::TextFile& f) {
  const std::string name = f.name;
  platform::TextAppend(f, name);
  const int r = platform::IoResult();
  if (r == platform::run_error::kFileNotFound || r == platform::run_error::kPathNotFound)
    return CreateTextFile(f);
  return r;
}

int EraseFileRetry(std::string_view name) {
  platform::FileErase(name);
  int r = platform::IoResult();
  if (r == platform::run_error::kAccessDenied) {
    platform::SetFileAttr(name, 0);
    // Clearing the attributes may itself fail; its result is dropped because the second delete
    // reports the outcome.
    platform::DropIoResult();
    platform::FileErase(name);
    r = platform::IoResult();
  }
  return r;
}

bool ForceDirectory(std::string_view dir) {
  if (dir.empty()) return false;
  std::string path(dir);
  // The size test keeps a lone separator, the root, from becoming an empty path.
  if (path.size() > 1 && platform::IsPathSeparator(path.back())) path.pop_back();
  // Every prefix that ends before a separator, then the whole path:
  // outermost first. A bare drive ("C:") and the root are not created.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !platform::IsPathSeparator(path[i])) continue;
    // For C:\BBS\FILES the prefixes are C:, C:\BBS and C:\BBS\FILES; the first is skipped as a
    // drive.
    const std::string prefix = path.substr(0, i);
    if (prefix.empty() || prefix.back() == ':' || DirExists(prefix)) continue;
    platform::MakeDir(prefix);
    // A failed creation is not reported here: the check of the whole path after the loop decides
    // the result.
    platform::DropIoResult();
  }
  return DirExists(path);
}

uint32_t FileSizeByName(std::string_view name) {
  const auto found = platform::FindFile(name, platform::attr::kReadOnly | platform::attr::kArchive);
  platform::DropIoResult();
  return found ? static_cast<uint32_t>(found->size) : 0;
}

void ReplaceCharsInSet(std::string& text, std::string_view set, char with) {
  for (char& c : text)
    if (set.find(c) != std::string_view::npos) c = with;
}

uint32_t Crc32OfText(std::string_view text) {
  // The full calculation would give 0 for an empty text too, as the complement of FFFFFFFF.
  if (text.empty()) return 0;
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : text) crc = kCrcTable[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void LenStrToChars(void* dest, size_t destSize, std::string_view text) {
  const size_t n = text.size() < destSize ? text.size() : destSize;
  if (n > 0) std::memcpy(dest, text.data(), n);
}

}  // namespace bbs
