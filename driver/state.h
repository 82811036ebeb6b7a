// The upgrade driver's process-wide values: the mode, the configuration
// directory and whether a file has been converted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace driver {

// The record layouts the files are brought to.
inline constexpr std::string_view kUpgradeVersion = "6.01";

// ConfigDir holds at most this many characters.
inline constexpr size_t kConfigDirCapacity = 255;

// One line of the record of the run: what became of a file.
struct RecordEntry {
  std::string Name;  // the file's name ("hatch.tvn")
  std::string What;  // "converted, 2 records, old file kept as hatch.bak"
  bool Converted = false;
};

struct DriverState {
  bool BatchMode = false;       // parameter 1 is exactly "/FORCE"
  std::string ConfigDir;        // put in front of every file name unchanged
  bool FilesConverted = false;  // a file was converted and kept
  // --convert: no screen and no boxes; the record of the run is not written
  // at the end (each file's line goes to standard output as it is done).
  bool Unattended = false;
  // --convert with standard error a terminal: a long conversion's progress
  // is shown there (elsewhere the status line shows it).
  bool ProgressOnStdErr = false;
  // The new file and the directory are flushed to the disk before the
  // completion box; only the benchmark turns this off, to show its cost.
  bool SyncToDisk = true;
  // The conversion reads and writes whole records in blocks of about this
  // many bytes of old records (at least one record); tests make it small.
  size_t CopyBlockBytes = 256 * 1024;
  // The record of the run (driver/record.h), one entry per file looked at,
  // in the order they were first looked at.
  std::vector<RecordEntry> Record;
};

// State(): the one process-wide instance.
DriverState& State();

// ResetState(): back to the values at program start (for tests).
void ResetState();

}  // namespace driver
