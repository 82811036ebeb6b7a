#include "driver/check.h"

#include <vector>

#include <array>

#include "driver/convert.h"
#include "driver/mainseq.h"
#include "driver/state.h"
#include "driver/undo.h"
#include "driver/verdict.h"
#include "platform/paths.h"
#include "platform/strutil.h"
#include "platform/system.h"

namespace driver {

namespace {

constexpr int kUsageError = 2;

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

int UsageError(std::string_view what) {
  platform::WriteStdErr("tolupd: " + std::string(what) +
                        "\nUsage: tolupd --check [DIR]\n"
                        "Try 'tolupd --help' for more information.\n");
  return kUsageError;
}

}  // namespace

int CheckDirectory(std::string_view configDir, std::string& out) {
  bool fault = false;
  for (const FileConversion* c : BatchOrder()) out += CheckLine(*c, configDir, fault);
  return fault ? 1 : 0;
}

int RunCheck(std::span<const std::string> args) {
  if (args.size() > 1) return UsageError("--check takes at most one directory");
  // The directory exactly as the conversion would take it: as /FORCE takes
  // its parameter, or as interactive mode takes $TOLVEN.
  std::vector<std::string> params{"/FORCE"};
  if (!args.empty()) params.push_back(args[0]);
  const auto dir = args.empty() ? InteractiveConfigDir() : BatchConfigDir(params);
  if (!dir)
    return UsageError((args.empty() ? std::string("$TOLVEN") : std::string("the directory")) +
                      " is longer than " + std::to_string(kConfigDirCapacity) + " characters");
  std::string out;
  const int status = CheckDirectory(*dir, out);
  if (!platform::WriteStdOut(out)) return 1;
  return status;
}

}  // namespace driver
