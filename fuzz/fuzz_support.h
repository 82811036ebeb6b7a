// Shared pieces of the fuzz targets: the invariant check that stops the
// fuzzer, a cursor over the fuzzer's bytes, and scratch file and directory names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/system.h"

// FUZZ_CHECK(): a violated invariant prints its text and aborts, which
// libFuzzer reports as a crash and saves the input.
#define FUZZ_CHECK(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "invariant violated: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

namespace fuzz {

// Input: takes bytes from the front of the fuzzer's data; past the end every
// read gives 0 and the rest is empty.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  // Bytes(): the next n bytes (fewer at the end).
  std::string_view Bytes(size_t n) {
    const size_t k = n < size_ - pos_ ? n : size_ - pos_;
    std::string_view s(reinterpret_cast<const char*>(data_ + pos_), k);
    pos_ += k;
    return s;
  }
  // Text(): a length byte, then that many bytes.
  std::string Text() { return std::string(Bytes(Byte())); }
  std::string_view Rest() { return Bytes(size_ - pos_); }
  bool Empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// ScratchPath(): a file name in the temporary directory for one target.
inline std::string ScratchPath(std::string_view name) {
  std::string dir = platform::GetEnv("TMPDIR").value_or("/tmp");
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  return dir + "tolupd-fuzz-" + std::string(name);
}

// ShortScratchDir(): a directory of the target's own whose name, with its
// trailing '/', takes at most maxLen characters (kept for the next run, as
// the other scratch files are). The settings a target writes hold its paths
// in fields of a fixed capacity, so the directory must not depend on how
// long TMPDIR is: it is made under the first of TMPDIR, /dev/shm and /tmp
// that leaves it short enough and takes it.
inline std::string ShortScratchDir(std::string_view name, size_t maxLen) {
  namespace fs = std::filesystem;
  std::vector<std::string> bases;
  if (const auto tmp = platform::GetEnv("TMPDIR"); tmp && !tmp->empty()) bases.push_back(*tmp);
  bases.push_back("/dev/shm");
  bases.push_back("/tmp");
  for (std::string base : bases) {
    if (base.back() != '/') base += '/';
    const std::string dir = base + "tolupd-fuzz-" + std::string(name);
    if (dir.size() + 1 > maxLen) continue;
    std::error_code ec;
    fs::create_directory(dir, ec);
    if (!ec && fs::is_directory(dir, ec)) return dir + "/";
  }
  std::fprintf(stderr, "no temporary directory leaves a name of at most %zu characters\n", maxLen);
  std::abort();
}

// WriteFile(): the whole file, through the platform file layer.
inline void WriteFile(const std::string& name, std::string_view bytes) {
  const platform::FileHandle h = platform::FileCreate(name);
  platform::FileWrite(h, bytes.data(), static_cast<int64_t>(bytes.size()));
  platform::FileClose(h);
  FUZZ_CHECK(platform::IoResult() == 0);
}

// ReadFile(): the whole file, through the platform file layer.
inline std::string ReadFile(const std::string& name) {
  std::string out;
  const platform::FileHandle h = platform::FileOpen(name, platform::OpenMode::Read);
  char buf[4096];
  for (;;) {
    const int64_t n = platform::FileRead(h, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  platform::FileClose(h);
  FUZZ_CHECK(platform::IoResult() == 0);
  return out;
}

// The models' own helpers, written from the required behaviour: upper case
// of the ASCII letters only, and the CRC-32 (reflected, 0xEDB88320) of the
// area list's records.
inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

inline uint32_t Crc32(std::string_view s) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : s) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace fuzz
