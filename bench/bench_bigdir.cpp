// bench_bigdir [ENTRIES]: the five conversions of a batch run on a
// configuration directory that holds ENTRIES (default 100 000) other files
// beside the five old files, on the in-memory console and without flushing
// to the disk, so what is measured is the cost of finding names. Prints the
// time of the whole batch, the time per file, how many times a directory
// was read for a lookup without regard to case and how long those reads
// took, and (POSIX) for comparison the time of a bare pass over the same
// directory that keeps nothing: readdir(), and on Linux getdents64 with a
// large buffer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/convert.h"
#include "driver/state.h"
#include "formats/catalog.h"
#include "platform/console.h"
#include "tools/sample.h"
#include "tui/screen.h"
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/files_posix.h"
#endif

namespace fs = std::filesystem;

namespace {

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

#ifndef _WIN32
// The bare passes over the directory: each prints its time and the number
// of entries it saw.
void BarePasses(const fs::path& dir) {
  auto t0 = std::chrono::steady_clock::now();
  long seen = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (::readdir(d) != nullptr) ++seen;
    ::closedir(d);
  }
  std::printf("bench_bigdir: bare readdir pass: %.2f ms (%ld entries)\n", MsSince(t0), seen);
#if defined(__linux__) && defined(SYS_getdents64)
  t0 = std::chrono::steady_clock::now();
  seen = 0;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    std::vector<char> buf(1 << 20);
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buf.data(), buf.size());
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        unsigned short reclen;
        std::memcpy(&reclen, buf.data() + at + 16, sizeof reclen);  // d_reclen
        at += reclen;
        ++seen;
      }
    }
    ::close(fd);
  }
  std::printf("bench_bigdir: bare getdents64 pass (1 MiB buffer): %.2f ms (%ld entries)\n",
              MsSince(t0), seen);
#endif
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
  const fs::path dir = fs::temp_directory_path() / "tolupd-bench-bigdir";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (int i = 0; i < entries; ++i) std::ofstream(dir / ("other" + std::to_string(i) + ".dat"));
  for (const formats::RecordFormat& f : formats::AllRecordFormats()) {
    const auto old = formats::SampleOldFile(f.kind, 7, 3);
    std::ofstream(dir / std::string(f.fileName), std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
  }
  platform::UseMemoryConsole(80, 25);
  tui::InitToolkit();
  driver::State().BatchMode = true;
  driver::State().ConfigDir = dir.string() + "/";
  driver::State().SyncToDisk = false;
#ifndef _WIN32
  const uint64_t reads = platform::backend::DirectoryReads();
  const uint64_t readNs = platform::backend::DirectoryReadNs();
#endif
  const auto t0 = std::chrono::steady_clock::now();
  for (const driver::FileConversion* c : driver::FileConversions()) driver::ConvertFile(*c);
  const double ms = MsSince(t0);
  std::printf("bench_bigdir: %d other entries, five conversions in %.2f ms (%.2f ms per file)\n",
              entries, ms, ms / 5);
#ifndef _WIN32
  std::printf("bench_bigdir: directory reads for lookups without regard to case: %llu\n",
              static_cast<unsigned long long>(platform::backend::DirectoryReads() - reads));
  std::printf("bench_bigdir: time of those reads within the batch: %.2f ms\n",
              static_cast<double>(platform::backend::DirectoryReadNs() - readNs) / 1e6);
  BarePasses(dir);
#endif
  platform::TheConsole().Shutdown();
  fs::remove_all(dir);
  return 0;
}
