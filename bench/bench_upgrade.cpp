// bench_upgrade [DIR] [--records N]: converts a generated sample directory
// of old-format files through ConvertFile on the in-memory console in batch
// mode, with and without flushing to the disk, and prints records/s and
// MB/s beside `cp` + `sync` of the same bytes. DIR (default
// ./bench-upgrade-data, created and emptied again) should be on the disk
// that matters, not on a memory file system.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/convert.h"
#include "driver/state.h"
#include "formats/catalog.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "tools/sample.h"
#include "tui/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 2024;
// Without --records: 100 000 records, but no file above 64 MiB.
constexpr int kDefaultRecords = 100000;
constexpr int64_t kMaxFileBytes = 64 << 20;

struct Sample {
  const driver::FileConversion* Conversion;
  formats::FileKind Kind;
  int Records;
};

// Writes `records` old records of a kind, one at a time.
bool WriteSample(const std::string& path, formats::FileKind kind, int records) {
  const platform::FileHandle h = platform::FileCreate(path);
  for (int i = 0; i < records && !platform::IoPending(); ++i) {
    const std::vector<uint8_t> rec = formats::SampleOldRecord(kind, kSeed, i);
    platform::FileWrite(h, rec.data(), static_cast<int64_t>(rec.size()));
  }
  platform::FileClose(h);
  return platform::IoResult() == 0;
}

// Puts the directory back as it was before a conversion: the new file
// deleted, the backup under the file's own name again.
void Undo(const std::string& dir, const driver::FileConversion& c) {
  platform::FileErase(dir + std::string(c.SearchName));
  platform::IoResult();
  platform::FileRename(dir + std::string(c.BackupName), dir + std::string(c.SearchName));
  platform::IoResult();
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void Print(const char* what, const char* file, int64_t records, int64_t bytes, double s) {
  std::printf("%-22s %-13s %10lld records %8.1f MB  %8.3f s  %12.0f records/s  %8.1f MB/s\n", what,
              file, static_cast<long long>(records), static_cast<double>(bytes) / 1e6, s,
              s > 0 ? static_cast<double>(records) / s : 0.0,
              s > 0 ? static_cast<double>(bytes) / 1e6 / s : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "bench-upgrade-data";
  int forced = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--records" && i + 1 < argc)
      forced = std::max(1, std::atoi(argv[++i]));
    else
      dir = arg;
  }
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  platform::MakeDir(dir);
  platform::IoResult();
  const std::string prefix = dir + "/";

  // Batch mode on the in-memory console; every box closes on the Esc that
  // an empty key script gives.
  platform::UseMemoryConsole(80, 25);
  tui::InitToolkit();
  driver::State().BatchMode = true;
  driver::State().ConfigDir = prefix;

  std::vector<Sample> samples;
  for (const driver::FileConversion* c : driver::FileConversions()) {
    const formats::FileKind kind = [&] {
      for (const formats::RecordFormat& f : formats::AllRecordFormats())
        if (c->SearchName == f.fileName) return f.kind;
      return formats::FileKind::Hatch;
    }();
    int records =
        forced > 0
            ? forced
            : static_cast<int>(std::min<int64_t>(kDefaultRecords, kMaxFileBytes / c->OldSize));
    // A count whose size is also a multiple of the new size would be left
    // alone as already updated.
    if (formats::SampleCountIsAmbiguous(kind, records)) ++records;
    if (!WriteSample(prefix + std::string(c->SearchName), kind, records)) {
      std::fprintf(stderr, "bench_upgrade: cannot write the sample into %s\n", dir.c_str());
      return 1;
    }
    samples.push_back({c, kind, records});
  }

  std::printf("bench_upgrade: %s (MB/s counts the bytes of the old file)\n", dir.c_str());
  for (const Sample& s : samples) {
    const driver::FileConversion& c = *s.Conversion;
    const int64_t bytes = static_cast<int64_t>(s.Records) * c.OldSize;
    const std::string name(c.SearchName);
    for (const bool sync : {false, true}) {
      driver::State().SyncToDisk = sync;
      const auto t0 = Clock::now();
      driver::ConvertFile(c);
      const double secs = Seconds(Clock::now() - t0);
      Print(sync ? "ConvertFile + sync" : "ConvertFile, no sync", name.c_str(), s.Records, bytes,
            secs);
      Undo(prefix, c);
    }
    const std::string from = prefix + name;
    const std::string to = prefix + "copy.tmp";
    const std::string command = "cp '" + from + "' '" + to + "' && sync";
    const auto t0 = Clock::now();
    const int rc = std::system(command.c_str());
    const double secs = Seconds(Clock::now() - t0);
    if (rc == 0) Print("cp + sync", name.c_str(), s.Records, bytes, secs);
    platform::FileErase(to);
    platform::IoResult();
  }

  for (const Sample& s : samples) {
    platform::FileErase(prefix + std::string(s.Conversion->SearchName));
    platform::IoResult();
  }
  platform::TheConsole().Shutdown();
  return 0;
}
