// A directory's state as a dry run must leave it: every entry with its
// bytes, its kind and both of its times, and the directory's own times. A
// rename, a file created and removed, a write or a change of attributes all
// show.
#pragma once

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "support/scratch.h"

namespace drivertest {

struct DirState {
  std::map<std::string, std::tuple<test_support::Bytes, bool, int64_t, int64_t>> Entries;
  int64_t DirTime = 0;
  int64_t DirChange = 0;
  bool operator==(const DirState&) const = default;
};

// ChangeTime(): the status-change time in nanoseconds (0 where there is none).
inline int64_t ChangeTime(const std::filesystem::path& p) {
#ifndef _WIN32
  struct stat st;
  if (::stat(p.c_str(), &st) == 0) return st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
#endif
  (void)p;
  return 0;
}

inline int64_t WriteTime(const std::filesystem::path& p) {
  return static_cast<int64_t>(std::filesystem::last_write_time(p).time_since_epoch().count());
}

inline DirState StateOf(const std::filesystem::path& dir) {
  DirState s;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const bool isDir = e.is_directory();
    s.Entries[e.path().filename().string()] = {
        isDir ? test_support::Bytes{} : test_support::ReadBytes(e.path()), isDir,
        WriteTime(e.path()), ChangeTime(e.path())};
  }
  s.DirTime = WriteTime(dir);
  s.DirChange = ChangeTime(dir);
  return s;
}

}  // namespace drivertest
