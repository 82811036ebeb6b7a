#include "driver/check.h"

#include <vector>

#include "base/paths.h"
#include "base/quote.h"
#include "base/strutil.h"
#include "driver/convert.h"
#include "driver/mainseq.h"
#include "driver/state.h"
#include "driver/undo.h"
#include "driver/verdict.h"
#include "platform/system.h"

namespace driver {

namespace {

// CheckLine(): the line of one file, from the decision the conversion
// itself takes; sets `fault` for anything that would keep the conversion
// from doing its work.
std::string CheckLine(const FileConversion& c, std::string_view configDir, bool& fault) {
  const std::string path = std::string(configDir) + std::string(c.SearchName);
  const Plan plan = PlanConversion(c, configDir);
  const Verdict& v = plan.Judged;
  if (v.Kind == VerdictKind::NotFound) return path + ": not found\n";
  const std::string shown = platform::DirectoryPart(path) + v.OnDiskName + ": ";
  const std::string size = std::to_string(v.Size) + " bytes";
  switch (v.Kind) {
    case VerdictKind::NotFound:
      break;
    case VerdictKind::AlreadyUpdated: {
      // The backup an undo would put back, when there is one.
      const RestoreChoice from = FindRestoringBackup(c, configDir, v);
      const std::string source = from.Outcome == RestoreChoice::Kind::One
                                     ? ", from " + std::string(configDir) + from.Backup
                                     : std::string();
      return shown + "has already been updated or does not need to be updated (" + size + ")" +
             source + "\n";
    }
    case VerdictKind::Corrupt:
      fault = true;
      return shown + "is corrupt: " + size + ", not a multiple of the record size " +
             std::to_string(c.OldSize) + "\n";
    case VerdictKind::NeedsConversion:
      break;
  }
  if (plan.Failure != 0) {
    fault = true;
    return shown + "cannot be examined: I/O error " + std::to_string(plan.Failure) + " on " +
           plan.FailedFile + "\n";
  }
  switch (plan.Stop) {
    case Obstacle::None:
      break;
    case Obstacle::Held:
      fault = true;
      return shown + "share violation: another program has it open\n";
    case Obstacle::Unreadable:
      fault = true;
      return shown +
             "share violation: it may not be opened for reading (access denied, or held "
             "exclusively)\n";
    case Obstacle::Changed:
      fault = true;
      return shown + "share violation: it changed while it was examined\n";
    case Obstacle::MayNotReplace:
      fault = true;
      return shown +
             "may not be replaced by this user here (the directory's rights, its sticky bit or "
             "a read-only file system)\n";
    case Obstacle::NoFreeName:
      fault = true;
      return shown + "no free backup name: " + std::string(c.BackupName) + " and " +
             std::string(c.BackupStem) + "1 to " + std::string(c.BackupStem) + "9 are taken\n";
  }
  const int64_t records = v.Size / c.OldSize;
  return shown + "would be converted: " + std::to_string(records) +
         (records == 1 ? " record, " : " records, ") + size + " to " +
         std::to_string(records * c.NewSize) + " bytes, backup " + std::string(configDir) +
         plan.Backup->Name + "\n";
}

}  // namespace

int CheckDirectory(std::string_view configDir, std::string& out) {
  bool fault = false;
  size_t missing = 0;
  for (const FileConversion* c : BatchOrder()) {
    const std::string line = CheckLine(*c, configDir, fault);
    if (line.ends_with(": not found\n")) ++missing;
    out += platform::QuoteLine(line);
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
