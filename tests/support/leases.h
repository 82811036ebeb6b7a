// Whether the kernel and file system grant write leases: the Linux probe
// for another process holding a file open needs them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "support/scratch.h"

namespace test_support {

// LeasesWork(): true when a write lease can be taken on a file in `dir`.
inline bool LeasesWork(const std::filesystem::path& dir) {
  const std::filesystem::path probe = dir / "lease-probe";
  WriteBytes(probe, {1});
  const int fd = ::open(probe.c_str(), O_RDONLY);
  const bool ok = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
  if (ok) ::fcntl(fd, F_SETLEASE, F_UNLCK);
  if (fd >= 0) ::close(fd);
  std::filesystem::remove(probe);
  return ok;
}

}  // namespace test_support
