/*
 * Builds the sample records of each format one by one and writes them to a file under that
 * format's name, after creating the directory path. A failing platform call leaves a pending I/O
 * result, collected after each directory made and each file closed. The first error ends the run,
 * and files already written stay.
 */
#include "tools/sample_dir.h"

#include <string>
#include <vector>

#include "base/paths.h"
#include "formats/catalog.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "tools/sample.h"

namespace formats {

namespace {

bool DirectoryExists(const std::string& name) {
  const auto found = platform::FindFile(name, platform::attr::kAnyFile);
  platform::DropIoResult();  // a failed search only means "not there"
  return found && (found->attr & platform::attr::kDirectory) != 0;
}

// Creates every missing directory along `dir`, outermost first.
int MakeDirs(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    // Cuts at each separator and at the end: "a/b" gives "a" at i = 1 and "a/b" at i = 3.
    if (i < dir.size() && !platform::IsPathSeparator(dir[i])) continue;
    const std::string prefix = dir.substr(0, i);
    // Drive prefixes such as "C:" and doubled separators give no directory to create.
    if (prefix.empty() || platform::IsPathSeparator(prefix.back()) || prefix.back() == ':')
      continue;
    if (DirectoryExists(prefix)) continue;
    platform::MakeDir(prefix);
    if (const int r = platform::IoResult()) return r;
  }
  return 0;
}

}  // namespace

int WriteSampleConfig(std::string_view dir, uint32_t seed, int records) {
  std::string base(dir);
  if (!base.empty()) {
    if (const int r = MakeDirs(base)) return r;
    base = platform::AppendSeparator(base, '/');
  }
  for (const RecordFormat& format : AllRecordFormats()) {
    const int count = records < 0 ? DefaultSampleRecords(format.kind) : records;
    const platform::FileHandle h = platform::FileCreate(base + format.fileName);
    // Written in pieces of about 1 MiB, so large sample files (for the
    // benchmarks) need little memory.
    std::vector<uint8_t> piece;
    // A pending error ends the loop, but the handle is still closed before the result is read. A
    // count of 0 writes no records.
    for (int i = 0; i < count && !platform::IoPending(); ++i) {
      const std::vector<uint8_t> rec = SampleOldRecord(format.kind, seed, i);
      piece.insert(piece.end(), rec.begin(), rec.end());
      if (piece.size() >= (1u << 20) || i + 1 == count) {
        platform::FileWrite(h, piece.data(), static_cast<int64_t>(piece.size()));
        piece.clear();
      }
    }
    platform::FileClose(h);
    if (const int r = platform::IoResult()) return r;
  }
  return 0;
}

}  // namespace formats
