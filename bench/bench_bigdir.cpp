// bench_bigdir [ENTRIES]: the five conversions of a batch run on a
// configuration directory that holds ENTRIES (default 100 000) other files
// beside the five old files, on the in-memory console and without flushing
// to the disk, so what is measured is the cost of finding names. Prints the
// time of the whole batch, the time per file and how many times a directory
// was read for a lookup without regard to case.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/convert.h"
#include "driver/state.h"
#include "formats/catalog.h"
#include "formats/sample.h"
#include "platform/console.h"
#include "tui/screen.h"
#ifndef _WIN32
#include "platform/posix/files_posix.h"
#endif

namespace fs = std::filesystem;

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
#endif
  const auto t0 = std::chrono::steady_clock::now();
  for (const driver::FileConversion* c : driver::FileConversions()) driver::ConvertFile(*c);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("bench_bigdir: %d other entries, five conversions in %.2f ms (%.2f ms per file)\n",
              entries, ms, ms / 5);
#ifndef _WIN32
  std::printf("bench_bigdir: directory reads for lookups without regard to case: %llu\n",
              static_cast<unsigned long long>(platform::backend::DirectoryReads() - reads));
#endif
  platform::TheConsole().Shutdown();
  fs::remove_all(dir);
  return 0;
}
