#include "driver/check.h"

#include <vector>

#include <array>

#include "driver/convert.h"
#include "driver/mainseq.h"
#include "driver/state.h"
#include "driver/verdict.h"
#include "platform/paths.h"
#include "platform/strutil.h"
#include "platform/system.h"

namespace driver {

namespace {

// CheckLine(): the line of one file; sets `fault` for a verdict that would
// keep the conversion from doing its work.
std::string CheckLine(const FileConversion& c, std::string_view configDir, bool& fault) {
  const std::string path = std::string(configDir) + std::string(c.SearchName);
  const Verdict v = JudgeFile(c, configDir);
  if (v.Kind == VerdictKind::NotFound) return path + ": not found\n";
  const std::string shown = platform::DirectoryPart(path) + v.OnDiskName + ": ";
  const std::string size = std::to_string(v.Size) + " bytes";
  switch (v.Kind) {
    case VerdictKind::NotFound:
      break;
    case VerdictKind::AlreadyUpdated:
      return shown + "has already been updated or does not need to be updated (" + size + ")\n";
    case VerdictKind::Corrupt:
      fault = true;
      return shown + "is corrupt: " + size + ", not a multiple of the record size " +
             std::to_string(c.OldSize) + "\n";
    case VerdictKind::NeedsConversion:
      break;
  }
  const auto backup = FirstFreeBackupName(c, configDir, v.Id);
  if (!backup) {
    fault = true;
    return shown + "no free backup name: " + std::string(c.BackupName) + " and " +
           std::string(c.BackupStem) + "1 to " + std::string(c.BackupStem) + "9 are taken\n";
  }
  const int64_t records = v.Size / c.OldSize;
  return shown + "would be converted: " + std::to_string(records) +
         (records == 1 ? " record, " : " records, ") + size + " to " +
         std::to_string(records * c.NewSize) + " bytes, backup " + std::string(configDir) +
         *backup + "\n";
}

}  // namespace

int CheckDirectory(std::string_view configDir, std::string& out) {
  bool fault = false;
  size_t missing = 0;
  for (const FileConversion* c : BatchOrder()) {
    const std::string line = CheckLine(*c, configDir, fault);
    if (line.ends_with(": not found\n")) ++missing;
    out += line;
  }
  // Nothing there to convert: almost always the wrong directory.
  if (missing == BatchOrder().size()) fault = true;
  return fault ? 1 : 0;
}

int RunCheck(std::string_view configDir) {
  std::string out;
  const int status = CheckDirectory(configDir, out);
  if (!platform::WriteStdOut(out)) return 1;
  return status;
}

}  // namespace driver
