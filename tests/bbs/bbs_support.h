// Helpers of the auto-adder tests: a temporary setup directory and BBS
// directory, byte files, the new area record and the console lines the log
// echoed.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bbs/bbsautoadd.h"
#include "diag/log.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "support/scratch.h"

namespace bbstest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test_support::ReadBytes;
using test_support::WriteBytes;

inline void WriteText(const fs::path& p, const std::string& text) {
  WriteBytes(p, Bytes(text.begin(), text.end()));
}

inline std::string ReadText(const fs::path& p) {
  const Bytes b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

inline void PutLen(Bytes& rec, size_t off, const std::string& s) {
  rec[off] = static_cast<uint8_t>(s.size());
  std::copy(s.begin(), s.end(), rec.begin() + static_cast<std::ptrdiff_t>(off + 1));
}

inline void PutRaw(Bytes& rec, size_t off, const std::string& s) {
  std::copy(s.begin(), s.end(), rec.begin() + static_cast<std::ptrdiff_t>(off));
}

inline void Put16(Bytes& rec, size_t off, uint16_t v) {
  rec[off] = static_cast<uint8_t>(v);
  rec[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(Bytes& rec, size_t off, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) rec[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint16_t Get16(const Bytes& rec, size_t off) {
  return static_cast<uint16_t>(rec[off] | rec[off + 1] << 8);
}

inline uint32_t Get32(const Bytes& rec, size_t off) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(rec[off + i]) << (8 * i);
  return v;
}

// Pattern(): a record of `size` bytes that differs from record to record,
// so that a kept template byte can be told from a written or zero one.
inline Bytes Pattern(size_t size, int recordNo) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i)
    b[i] = static_cast<uint8_t>(0x41 + (i + 3 * static_cast<size_t>(recordNo)) % 26);
  return b;
}

inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The new area used throughout: a tag longer than 12 characters with
// characters a file name cannot hold, a description longer than 40.
inline constexpr const char* kTag = "NEW.AREA/TAG-LONGER";
inline constexpr const char* kDesc = "Utilities for the sysop, gathered from many places";
inline constexpr const char* kDir = "C:\\FILES\\UTIL\\";
inline constexpr uint32_t kDirCrc = 0x710ABC44;  // CRC-32 of kDir

inline bbs::AreaRecord MakeArea(const std::string& tag, const std::string& desc,
                                const std::string& dir, uint16_t templateNo, uint8_t flag = 0) {
  bbs::AreaRecord a{};
  a.SetText(formats::kFAreaTag, tag);
  a.SetText(formats::kFAreaDescription, desc);
  a.SetText(formats::kFAreaDirectory, dir);
  a.SetByte(formats::kFAreaFlags, flag);
  a.SetU16(formats::kFAreaTemplate, templateNo);
  return a;
}

inline bbs::AreaRecord DefaultArea(uint16_t templateNo) {
  return MakeArea(kTag, kDesc, kDir, templateNo);
}

// The settings block's fields the tests set; every other byte is a pattern
// that must survive the rewrite.
inline constexpr const char* kPath2 = "D:\\CONCORD\\IDX\\";

// BbsDirs: a fresh temporary tree with a setup directory (SetupDir) and a
// BBS directory (BBSPath), the auto-adder state of a fresh run and a clean
// console. Removed at the end.
class BbsDirs {
 public:
  explicit BbsDirs(bool withAreaList = true, uint16_t concordSize = 391) {
    std::string pattern = (fs::temp_directory_path() / "tlbbs-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directory(root_ / "setup");
    fs::create_directory(root_ / "bbs");
    diag::SetSetupDir((root_ / "setup").string() + "/");
    bbs::ResetAutoAddState();
    header_ = Pattern(bbs::kSettingsSize, 7);
    PutLen(header_, 62, BBSPath());
    PutLen(header_, 123, kPath2);
    header_[184] = 0;  // no stamp file
    Put16(header_, 253, concordSize);
    if (withAreaList) WriteBytes(AreaList(), header_);
    platform::IoResult();
    platform::TheConsole().ClrScr();
  }
  ~BbsDirs() {
    bbs::ResetAutoAddState();
    diag::SetSetupDir("");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  BbsDirs(const BbsDirs&) = delete;
  BbsDirs& operator=(const BbsDirs&) = delete;

  std::string BBSPath() const { return (root_ / "bbs").string() + "/"; }
  fs::path Bbs(const std::string& name) const { return root_ / "bbs" / name; }
  fs::path AreaList() const { return root_ / "setup" / "FILEAREA.TVN"; }
  const Bytes& Header() const { return header_; }
  // Rewrites the settings block of FILEAREA.TVN (before the first add).
  void SetHeader(const Bytes& h) {
    header_ = h;
    WriteBytes(AreaList(), header_);
  }

  // The AreaListRecords appended so far.
  std::vector<Bytes> ListRecords() const {
    const Bytes all = ReadBytes(AreaList());
    std::vector<Bytes> out;
    for (size_t at = bbs::kSettingsSize; at + bbs::kAreaListRecordSize <= all.size();
         at += bbs::kAreaListRecordSize)
      out.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                       all.begin() + static_cast<std::ptrdiff_t>(at + bbs::kAreaListRecordSize));
    return out;
  }

 private:
  fs::path root_;
  Bytes header_;
};

// LogLines(): the console lines written since the console was cleared.
inline std::vector<std::string> LogLines() {
  platform::Console& con = platform::TheConsole();
  std::vector<std::string> out;
  for (int row = 1; row < con.WhereY(); ++row) {
    std::string s = platform::RowBytes(con, row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    out.push_back(s);
  }
  return out;
}

// ExpectedListRecord(): an AreaListRecord as its table describes it.
inline Bytes ExpectedListRecord(const std::string& dir, const std::string& desc,
                                const std::string& id, uint16_t number, uint32_t crc, uint32_t pos1,
                                uint32_t pos2) {
  Bytes r(bbs::kAreaListRecordSize, 0);
  PutLen(r, 0, dir.substr(0, 60));    // directory, LenStr[60]
  PutLen(r, 61, desc.substr(0, 80));  // description, LenStr[80]
  PutLen(r, 142, id.substr(0, 60));   // id text, LenStr[60]
  Put16(r, 213, number);              // area number
  Put32(r, 217, crc);                 // CRC-32 of the directory
  Put32(r, 221, pos1);
  Put32(r, 225, pos2);
  return r;
}

}  // namespace bbstest
