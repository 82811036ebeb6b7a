// bench_convert [RECORDS]: converts generated old records of each of the
// five files with its record converter (zero-filling the new record first)
// and with its block converter (blocks of 256 KiB of old records into one
// reused new block, as the conversion procedure does), and prints records
// per second and old megabytes per second of each, beside a plain copy of
// the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/catalog.h"
#include "tools/sample.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs `pass` (one pass over all records) until at least 0.3 s have gone by;
// returns passes per second.
template <typename Pass>
double PassesPerSecond(Pass pass) {
  int passes = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    pass();
    ++passes;
    elapsed = Seconds(start);
  } while (elapsed < 0.3);
  return passes / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (records <= 0) {
    std::fprintf(stderr, "usage: bench_convert [RECORDS]\n");
    return 2;
  }
  std::printf("%-14s %10s %14s %10s %12s %16s\n", "file", "records", "records/s", "MB/s",
              "block MB/s", "copy MB/s");
  for (const formats::RecordFormat& f : formats::AllRecordFormats()) {
    const std::vector<uint8_t> old = formats::SampleOldFile(f.kind, 1, records);
    std::vector<uint8_t> out(f.newSize);
    volatile uint8_t sink = 0;
    const double convert = PassesPerSecond([&] {
      for (int i = 0; i < records; ++i) {
        std::memset(out.data(), 0, out.size());
        f.convert(old.data() + static_cast<size_t>(i) * f.oldSize, out.data());
        sink = sink ^ out[0];
      }
    });
    const size_t perBlock = std::max<size_t>(1, (256 * 1024) / f.oldSize);
    std::vector<uint8_t> block(perBlock * f.newSize);
    const double blocks = PassesPerSecond([&] {
      for (size_t i = 0; i < static_cast<size_t>(records); i += perBlock) {
        const size_t n = std::min(perBlock, static_cast<size_t>(records) - i);
        f.convertRecords(old.data() + i * f.oldSize, block.data(), n);
        sink = sink ^ block[0];
      }
    });
    const double copy = PassesPerSecond([&] {
      for (int i = 0; i < records; ++i) {
        std::memset(out.data(), 0, out.size());
        std::memcpy(out.data(), old.data() + static_cast<size_t>(i) * f.oldSize,
                    f.oldSize < f.newSize ? f.oldSize : f.newSize);
        sink = sink ^ out[0];
      }
    });
    const double mb = static_cast<double>(old.size()) / 1e6;
    std::printf("%-14s %10d %14.0f %10.1f %12.1f %16.1f\n", f.fileName, records, convert * records,
                convert * mb, blocks * mb, copy * mb);
  }
  return 0;
}
