#include "driver/check.h"

#include <vector>

#include "base/paths.h"
#include "base/quote.h"
#include "base/strutil.h"
#include "driver/answer.h"
#include "driver/convert.h"
#include "driver/mainseq.h"
#include "driver/state.h"
#include "driver/undo.h"
#include "driver/verdict.h"
#include "platform/files.h"
#include "platform/system.h"

namespace driver {

namespace {

// CheckFile(): the answer for one file, from the decision the conversion
// itself takes, with the words of its line after the path in `words`; sets
// `fault` for anything that would keep the conversion from doing its work.
FileAnswer CheckFile(const FileConversion& c, std::string_view configDir, std::string& words,
                     bool& fault) {
  // A run whose lock cannot be taken changes nothing and judges nothing:
  // the name under which the lock is taken is looked at, not locked.
  platform::DirLock lock;
  const std::string dir =
      platform::DirectoryOrDot(std::string(configDir) + std::string(c.SearchName));
  if (lock.Look(dir) == platform::DirLock::Outcome::Refused) {
    fault = true;
    FileAnswer a = StartAnswer(c, configDir, Verdict{}, Obstacle::None, "not-locked");
    a.Outcome = "not-locked";
    a.Reason = LockRefusedWords(lock);
    words = "would be left as it was: " + a.Reason;
    return a;
  }
  const Plan plan = PlanConversion(c, configDir);
  const Verdict& v = plan.Judged;
  FileAnswer a = StartAnswer(c, configDir, v, plan.Stop, "would-convert");
  const std::string size = std::to_string(v.Size) + " bytes";
  switch (v.Kind) {
    case VerdictKind::NotFound:
      words = "not found";
      return a;
    case VerdictKind::AlreadyUpdated: {
      // The backup an undo would put back, when there is one.
      const RestoreChoice from = FindRestoringBackup(c, configDir, v);
      std::string source;
      if (from.Outcome == RestoreChoice::Kind::One) {
        source = ", from " + std::string(configDir) + from.Backup;
        a.Backup = from.Backup;
      }
      words = "has already been updated or does not need to be updated (" + size + ")" + source;
      return a;
    }
    case VerdictKind::Corrupt:
      fault = true;
      words = a.Reason = CorruptText(v, c);
      return a;
    case VerdictKind::NeedsConversion:
      break;
  }
  if (plan.Failure != 0) {
    fault = true;
    a.Outcome = "cannot-examine";
    words = a.Reason =
        "cannot be examined: I/O error " + std::to_string(plan.Failure) + " on " + plan.FailedFile;
    return a;
  }
  if (plan.Stop != Obstacle::None) {
    fault = true;
    words = a.Reason = ObstacleText(plan.Stop, c);
    return a;
  }
  a.Backup = plan.Backup->Name;
  words = "would be converted: " + std::to_string(a.Records) +
          (a.Records == 1 ? " record, " : " records, ") + size + " to " +
          std::to_string(a.NewSize) + " bytes, backup " + std::string(configDir) +
          plan.Backup->Name;
  return a;
}

}  // namespace

std::string ObstacleText(Obstacle stop, const FileConversion& c) {
  switch (stop) {
    case Obstacle::None:
      break;
    case Obstacle::Held:
      return "share violation: another program has it open";
    case Obstacle::Unreadable:
      return "share violation: it may not be opened for reading (access denied, or held "
             "exclusively)";
    case Obstacle::Changed:
      return "share violation: it changed while it was examined";
    case Obstacle::MayNotReplace:
      return "may not be replaced by this user here (the directory's rights, its sticky bit or "
             "a read-only file system)";
    case Obstacle::NoFreeName:
      return "no free backup name: " + std::string(c.BackupName) + " and " +
             std::string(c.BackupStem) + "1 to " + std::string(c.BackupStem) + "9 are taken";
  }
  return {};
}

std::string CorruptText(const Verdict& v, const FileConversion& c) {
  return "is corrupt: " + std::to_string(v.Size) + " bytes, not a multiple of the record size " +
         std::to_string(c.OldSize);
}

int CheckDirectory(std::string_view configDir, std::string& out, bool json) {
  bool fault = false;
  size_t missing = 0;
  for (const FileConversion* c : BatchOrder()) {
    std::string words;
    const FileAnswer a = CheckFile(*c, configDir, words, fault);
    if (a.Outcome == "not-found") ++missing;
    out += json ? AnswerJson(a) : platform::QuoteLine(a.Path + ": " + words + "\n");
  }
  // Nothing there to convert: almost always the wrong directory.
  if (missing == BatchOrder().size()) fault = true;
  return fault ? 1 : 0;
}

int RunCheck(std::string_view configDir, bool json) {
  std::string out;
  const int status = CheckDirectory(configDir, out, json);
  if (!platform::WriteStdOut(out)) return 1;
  return status;
}

}  // namespace driver
