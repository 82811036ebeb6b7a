#include "driver/undo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "base/quote.h"
#include "base/run_errors.h"
#include "diag/errhandler.h"
#include "driver/state.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/io_result.h"
#include "platform/system.h"

namespace driver {

namespace {

using platform::attr::kReadOnly;

// Reader: a file opened for reading, closed on every path. The result of
// the open is taken at once; Code() tells it.
class Reader {
 public:
  explicit Reader(const std::string& path)
      : handle_(platform::FileOpenToReplace(path)), code_(platform::IoResult()) {}
  ~Reader() {
    if (handle_ == platform::kNoFile) return;
    platform::DropIoResult();
    platform::FileClose(handle_);  // only read: a failed close loses nothing
    platform::DropIoResult();
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  int Code() const { return code_; }
  platform::FileHandle Handle() const { return handle_; }

 private:
  platform::FileHandle handle_;
  int code_;
};

// The outcome of reading two files side by side.
struct Comparison {
  enum Kind { Same, Differs, Failed } Outcome = Same;
  int Code = 0;      // Failed: the I/O result
  std::string Name;  // Failed: the last name of the file that could not be read
};

Comparison Result(Comparison::Kind kind) {
  Comparison cmp;
  cmp.Outcome = kind;
  return cmp;
}

Comparison FailedOn(const std::string& path, int code) {
  return {Comparison::Failed, code, std::string(platform::LastPart(path))};
}

// ReadBlock(): up to `size` bytes into `buf`; false (and `cmp` set) when the
// read fails.
bool ReadBlock(const Reader& file, const std::string& path, uint8_t* buf, size_t size, int64_t& got,
               Comparison& cmp) {
  got = platform::FileRead(file.Handle(), buf, static_cast<int64_t>(size));
  const int code = platform::IoResult();
  if (code == 0) return true;
  cmp = FailedOn(path, code);
  return false;
}

// ConvertsTo(): whether the conversion turns the file `backup` into exactly
// the bytes of the file `live`: the backup is read a block of whole records
// at a time, converted, and compared with as many bytes of the live file;
// the live file must end where the converted backup does.
Comparison ConvertsTo(const FileConversion& c, const std::string& backup, const std::string& live) {
  const Reader old(backup);
  if (old.Code() != 0) return FailedOn(backup, old.Code());
  const Reader now(live);
  if (now.Code() != 0) return FailedOn(live, now.Code());
  const size_t perBlock = std::max<size_t>(1, State().CopyBlockBytes / c.OldSize);
  std::vector<uint8_t> oldBlock(perBlock * c.OldSize);
  std::vector<uint8_t> newBlock(perBlock * c.NewSize);
  std::vector<uint8_t> liveBlock(perBlock * c.NewSize);
  Comparison cmp;
  int64_t got = 0;
  for (;;) {
    if (!ReadBlock(old, backup, oldBlock.data(), oldBlock.size(), got, cmp)) return cmp;
    if (got == 0) break;
    // A backup that ends inside a record was changed since it was found.
    if (got % c.OldSize != 0) return Result(Comparison::Differs);
    const size_t records = static_cast<size_t>(got) / c.OldSize;
    c.ConvertRecords(oldBlock.data(), newBlock.data(), records);
    const size_t want = records * c.NewSize;
    if (!ReadBlock(now, live, liveBlock.data(), want, got, cmp)) return cmp;
    if (static_cast<size_t>(got) != want ||
        std::memcmp(newBlock.data(), liveBlock.data(), want) != 0)
      return Result(Comparison::Differs);
  }
  if (!ReadBlock(now, live, liveBlock.data(), 1, got, cmp)) return cmp;
  return Result(got == 0 ? Comparison::Same : Comparison::Differs);
}

// SameBytes(): whether two files hold the same bytes, read side by side.
Comparison SameBytes(const std::string& a, const std::string& b) {
  const Reader first(a);
  if (first.Code() != 0) return FailedOn(a, first.Code());
  const Reader second(b);
  if (second.Code() != 0) return FailedOn(b, second.Code());
  const size_t block = std::max<size_t>(1, State().CopyBlockBytes);
  std::vector<uint8_t> one(block), two(block);
  Comparison cmp;
  for (;;) {
    int64_t gotOne = 0, gotTwo = 0;
    if (!ReadBlock(first, a, one.data(), block, gotOne, cmp)) return cmp;
    if (!ReadBlock(second, b, two.data(), block, gotTwo, cmp)) return cmp;
    if (gotOne != gotTwo || std::memcmp(one.data(), two.data(), static_cast<size_t>(gotOne)) != 0)
      return Result(Comparison::Differs);
    if (gotOne == 0) return Result(Comparison::Same);
  }
}

RestoreChoice Unreadable(const Comparison& cmp) {
  RestoreChoice choice;
  choice.Outcome = RestoreChoice::Kind::Unreadable;
  choice.Names = {cmp.Name};
  choice.Code = cmp.Code;
  choice.AnyBackup = true;
  return choice;
}

// Names(): "a", "a and b", "a, b and c".
std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

std::string ErrorText(int code) {
  return diag::RunErrorText(static_cast<uint16_t>(code));
}

UndoOutcome Done(std::string line) {
  return {std::move(line), false};
}

UndoOutcome Refusal(std::string line) {
  return {std::move(line), true};
}

constexpr std::string_view kWaitingLine =
    "tolupd: waiting: another run is converting files in this directory\n";

}  // namespace

RestoreChoice FindRestoringBackup(const FileConversion& c, std::string_view configDir,
                                  const Verdict& live) {
  platform::DropIoResult();
  const std::string dir =
      platform::DirectoryPart(std::string(configDir) + std::string(c.SearchName));
  const std::string livePath = dir + live.OnDiskName;
  const int64_t records = live.Size / c.NewSize;
  RestoreChoice choice;
  std::vector<platform::FoundFile> matches;
  for (int i = 0; i < kBackupNames; ++i) {
    // Ordinary files only: a directory or a device under a backup name is
    // no backup.
    const std::string name = BackupNameAt(c, i);
    const auto found = platform::FindFile(std::string(configDir) + name, platform::attr::kArchive);
    const int searched = platform::IoResult();
    // A search that fails for another reason than a missing entry may hide
    // a backup: no choice can be made then.
    if (searched != 0 && searched != platform::run_error::kFileNotFound &&
        searched != platform::run_error::kPathNotFound)
      return Unreadable({Comparison::Failed, searched, name});
    if (!found) continue;
    choice.AnyBackup = true;
    // Only a file the conversion would convert, into as many records.
    const int64_t size = found->size;
    if (size % c.NewSize == 0 || size % c.OldSize != 0 || size / c.OldSize != records) continue;
    const Comparison cmp = ConvertsTo(c, dir + found->name, livePath);
    if (cmp.Outcome == Comparison::Failed) return Unreadable(cmp);
    if (cmp.Outcome == Comparison::Same) matches.push_back(*found);
  }
  if (matches.empty()) return choice;
  bool differ = false;
  for (size_t i = 1; i < matches.size(); ++i) {
    if (matches[i].id == matches[0].id) continue;  // two names of one file
    const Comparison cmp = SameBytes(dir + matches[0].name, dir + matches[i].name);
    if (cmp.Outcome == Comparison::Failed) return Unreadable(cmp);
    if (cmp.Outcome == Comparison::Differs) differ = true;
  }
  if (differ) {
    choice.Outcome = RestoreChoice::Kind::Ambiguous;
    for (const platform::FoundFile& m : matches) choice.Names.push_back(m.name);
    return choice;
  }
  choice.Outcome = RestoreChoice::Kind::One;
  choice.Backup = matches[0].name;
  choice.BackupAttr = matches[0].attr;
  return choice;
}

UndoOutcome UndoFile(const FileConversion& c, std::string_view configDir, bool dryRun) {
  platform::DropIoResult();
  const std::string searchPath = std::string(configDir) + std::string(c.SearchName);
  const std::string dir = platform::DirectoryOrDot(searchPath);

  // The lock of the conversion: a conversion or an undo of this directory
  // in another run is waited for, and the file judged afresh after it.
  platform::DirLock lock;
  if (!dryRun && lock.Try(dir) == platform::DirLock::Outcome::Busy) {
    platform::WriteStdErr(kWaitingLine);
    lock.Wait(dir);
  }

  const Verdict v = JudgeFile(c, configDir);
  const std::string name =
      v.Kind == VerdictKind::NotFound ? std::string(c.SearchName) : v.OnDiskName;
  switch (v.Kind) {
    case VerdictKind::NotFound:
      return Done(name + ": not found");
    case VerdictKind::NeedsConversion:
      return Done(name + ": already in the old layout");
    case VerdictKind::Corrupt:
      return Done(name + ": is corrupt, nothing to undo");
    case VerdictKind::AlreadyUpdated:
      break;
  }
  const std::string notUndone = name + ": not undone: ";
  const RestoreChoice choice = FindRestoringBackup(c, configDir, v);
  switch (choice.Outcome) {
    case RestoreChoice::Kind::None:
      if (!choice.AnyBackup) return Done(name + ": already updated, no backup: nothing to undo");
      return Refusal(notUndone +
                     "no backup converts to the present file (changed since the conversion?)");
    case RestoreChoice::Kind::Ambiguous:
      return Refusal(notUndone + Names(choice.Names) +
                     (choice.Names.size() == 2 ? " both" : " all") +
                     " convert to the present file but differ");
    case RestoreChoice::Kind::Unreadable:
      // The live file refused to this reader is what the conversion calls a
      // share violation (held exclusively elsewhere, or not readable).
      if (choice.Names[0] == name && choice.Code == platform::run_error::kAccessDenied)
        return Refusal(notUndone + "share violation");
      return Refusal(notUndone + choice.Names[0] + " cannot be read (" + ErrorText(choice.Code) +
                     ")");
    case RestoreChoice::Kind::One:
      break;
  }

  const std::string livePath = platform::DirectoryPart(searchPath) + v.OnDiskName;
  const std::string backupPath = platform::DirectoryPart(searchPath) + choice.Backup;
  {
    // The file that goes must be the one judged, and open nowhere else
    // (TOLVEN itself would go on with the converted file); the backup that
    // takes its name must be open nowhere else either (a holder would stop
    // its rename).
    const Reader now(livePath);
    if (now.Code() == platform::run_error::kAccessDenied)
      return Refusal(notUndone + "share violation");
    if (now.Code() != 0)
      return Refusal(notUndone + name + " cannot be read (" + ErrorText(now.Code()) + ")");
    int64_t size = 0;
    const platform::FileId id = platform::FileIdentity(now.Handle(), size);
    bool held = platform::IoResult() != 0 || id != v.Id || size != v.Size;
    if (!held) {
      held = platform::FileHeldElsewhere(now.Handle());
      platform::DropIoResult();
    }
    if (!held) {
      const Reader back(backupPath);
      held = back.Code() != 0 || platform::FileHeldElsewhere(back.Handle());
      platform::DropIoResult();
    }
    if (held) return Refusal(notUndone + "share violation");
  }
  platform::FileCheckReplace(livePath);
  if (const int code = platform::IoResult()) return Refusal(notUndone + ErrorText(code));
  if (dryRun) return Done("would restore " + name + " from " + choice.Backup);

  // One rename: the name holds the converted file or the restored one at
  // every moment, and the backup's bytes stand under one of the two names.
  platform::HoldInterrupts();
  platform::FileReplace(backupPath, livePath);
  if (const int code = platform::IoResult()) {
    platform::ReleaseInterrupts();
    // Refused though the rights allow it: a holder that came after the
    // probes, or that they cannot see (the conversion's words again).
    if (code == platform::run_error::kAccessDenied) return Refusal(notUndone + "share violation");
    return Refusal(notUndone + ErrorText(code));
  }
  // Where the replace hands the read-only mark of the file it replaced to
  // the file that takes its place (Windows), the backup's own marks come
  // back; a failure here leaves the bytes as restored.
  if ((v.Attr & kReadOnly) && !(choice.BackupAttr & kReadOnly)) {
    const uint8_t marks = platform::GetFileAttr(livePath);
    if (platform::IoResult() == 0 && (marks & kReadOnly))
      platform::SetFileAttr(livePath, marks & static_cast<uint8_t>(~kReadOnly));
    platform::DropIoResult();
  }
  UndoOutcome out = Done("restored " + name + " from " + choice.Backup);
  if (State().SyncToDisk) {
    platform::SyncDirectory(dir);
    if (const int code = platform::IoResult()) {
      out.Line += ", but the directory could not be flushed to the disk (" + ErrorText(code) + ")";
      out.Refused = true;
    }
  }
  platform::ReleaseInterrupts();
  return out;
}

int RunUndo(std::string_view configDir, bool dryRun) {
  bool refused = false;
  bool written = true;
  for (const FileConversion* c : BatchOrder()) {
    const UndoOutcome o = UndoFile(*c, configDir, dryRun);
    refused = refused || o.Refused;
    written = platform::WriteStdOut(platform::QuoteName(o.Line) + "\n") && written;
    // A request to end the run that came while a file was put back.
    if (const int sig = platform::PendingInterrupt())
      platform::EndByInterrupt(sig, "tolupd: interrupted; " + o.Line);
  }
  return refused || !written ? 1 : 0;
}

}  // namespace driver
