// bench_dump [RECORDS]: dumps a generated old file of each kind (RECORDS
// records, default 20000) with --dump's own code into a writer that only
// counts, and prints records per second, input and output megabytes per
// second, and the largest piece of output held at once: it stays the same
// whatever the file's size, since the dump streams.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "driver/dump.h"
#include "formats/catalog.h"
#include "tools/sample.h"

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tolupd-bench-dump-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  std::printf("%-14s %10s %12s %10s %10s %14s\n", "file", "records", "records/s", "in MB/s",
              "out MB/s", "largest piece");
  for (const formats::RecordFormat& f : formats::AllRecordFormats()) {
    const std::vector<uint8_t> bytes = formats::SampleOldFile(f.kind, 1, records);
    const std::filesystem::path file = dir / f.fileName;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    size_t out = 0;
    size_t largest = 0;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const int status = driver::DumpFile(
        file.string(), driver::LayoutChoice::BySize,
        [&](std::string_view piece) {
          out += piece.size();
          largest = std::max(largest, piece.size());
          return true;
        },
        error);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      std::printf("%s: %s\n", f.fileName, error.c_str());
      continue;
    }
    std::printf("%-14s %10d %12.0f %10.1f %10.1f %14zu\n", f.fileName, records, records / s,
                bytes.size() / s / 1e6, out / s / 1e6, largest);
  }
  std::filesystem::remove_all(dir);
}
