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
#include "driver/answer.h"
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
  enum Kind { Same, Differs, Failed, Replaced } Outcome = Same;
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
// the live file must end where the converted backup does. A backup that is
// a file must be the very file `judged` (Replaced when the name was given
// another one before it was opened).
Comparison ConvertsTo(const FileConversion& c, const std::string& backup, const std::string& live,
                      const platform::EntryLook& judged) {
  const Reader old(backup);
  if (old.Code() != 0) return FailedOn(backup, old.Code());
  if (judged.kind == platform::EntryLook::Kind::File) {
    const auto opened = platform::LookAtFile(old.Handle());
    if (!opened || !(opened->id == judged.id) || opened->owner != judged.owner)
      return Result(Comparison::Replaced);
  }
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
  UndoOutcome o;
  o.Line = std::move(line);
  return o;
}

UndoOutcome Refusal(std::string line) {
  UndoOutcome o = Done(std::move(line));
  o.Refused = true;
  return o;
}

}  // namespace

namespace {

// Judged(): the same entry, looked at again without following a link.
bool StillJudged(const std::string& path, const platform::EntryLook& judged) {
  const auto now = platform::LookAt(path, false);
  return now && now->id == judged.id && now->owner == judged.owner && now->kind == judged.kind;
}

std::string OwnerText(int64_t owner) {
  return "owned by user " + std::to_string(owner);
}

}  // namespace

RestoreChoice FindRestoringBackup(const FileConversion& c, std::string_view configDir,
                                  const Verdict& live) {
  platform::DropIoResult();
  const std::string dir =
      platform::DirectoryPart(std::string(configDir) + std::string(c.SearchName));
  const std::string livePath = dir + live.OnDiskName;
  const int64_t records = live.Size / c.NewSize;
  RestoreChoice choice;
  // What a conversion leaves under a backup name is the old file itself
  // (a symbolic link as the link): an entry of the live file's owner (the
  // new file gets the old one's), of the user who runs the undo, or of the
  // super-user (whose entries nobody else can make). Any other owner's
  // entry was put there by someone else; it is never opened or followed,
  // and never hides a backup that is.
  const auto liveFile = platform::LookAt(livePath, true);
  const int64_t me = platform::ProcessUser();
  const int64_t super = platform::SuperUser();
  const auto trusted = [&](int64_t owner) {
    return owner == platform::kNoOwner || owner == me || owner == super ||
           (liveFile && owner == liveFile->owner);
  };
  struct Match {
    platform::FoundFile found;
    platform::EntryLook entry;
  };
  std::vector<Match> matches;
  for (int i = 0; i < kBackupNames; ++i) {
    const std::string name = BackupNameAt(c, i);
    // A look that fails for another reason than a missing entry may hide
    // a backup: no choice can be made then.
    const auto missing = [](int code) {
      return code == platform::run_error::kFileNotFound ||
             code == platform::run_error::kPathNotFound;
    };
    int looked = 0;
    const auto entry = platform::LookAt(std::string(configDir) + name, false, &looked);
    if (!entry) {
      if (missing(looked)) continue;
      return Unreadable({Comparison::Failed, looked, name});
    }
    // Ordinary files (or links) only: a directory or a device under a
    // backup name is no backup.
    using Kind = platform::EntryLook::Kind;
    if (entry->kind != Kind::File && entry->kind != Kind::Link) continue;
    // A file of the wrong size is no candidate of anyone's.
    const auto wrongSize = [&](int64_t size) {
      return size % c.NewSize == 0 || size % c.OldSize != 0 || size / c.OldSize != records;
    };
    if (entry->kind == Kind::File) choice.AnyBackup = true;
    if (entry->kind == Kind::File && wrongSize(entry->size)) continue;
    if (!trusted(entry->owner)) {
      choice.Foreign.push_back(entry->name + " is not a backup of this conversion (" +
                               OwnerText(entry->owner) + ")");
      continue;
    }
    const auto found =
        platform::FindFile(std::string(configDir) + entry->name, platform::attr::kArchive);
    const int searched = platform::IoResult();
    if (searched != 0 && !missing(searched))
      return Unreadable({Comparison::Failed, searched, entry->name});
    platform::DropIoResult();
    if (!found) continue;
    choice.AnyBackup = true;
    // Only a file the conversion would convert, into as many records.
    if (wrongSize(found->size)) continue;
    const std::string path = dir + found->name;
    Comparison cmp = ConvertsTo(c, path, livePath, *entry);
    if (cmp.Outcome == Comparison::Failed) return Unreadable(cmp);
    // A link is the same link still once its target was read.
    if (cmp.Outcome == Comparison::Same && !StillJudged(path, *entry))
      cmp = Result(Comparison::Replaced);
    if (cmp.Outcome == Comparison::Replaced)
      choice.Foreign.push_back(entry->name + " was replaced while it was read");
    if (cmp.Outcome == Comparison::Same) matches.push_back({*found, *entry});
  }
  if (matches.empty()) return choice;
  bool differ = false;
  for (size_t i = 1; i < matches.size(); ++i) {
    if (matches[i].found.id == matches[0].found.id) continue;  // two names of one file
    const Comparison cmp = SameBytes(dir + matches[0].found.name, dir + matches[i].found.name);
    if (cmp.Outcome == Comparison::Failed) return Unreadable(cmp);
    if (cmp.Outcome == Comparison::Differs) differ = true;
  }
  if (differ) {
    choice.Outcome = RestoreChoice::Kind::Ambiguous;
    for (const Match& m : matches) choice.Names.push_back(m.found.name);
    return choice;
  }
  choice.Outcome = RestoreChoice::Kind::One;
  choice.Backup = matches[0].found.name;
  choice.BackupAttr = matches[0].found.attr;
  choice.BackupEntry = matches[0].entry;
  return choice;
}

UndoOutcome UndoFile(const FileConversion& c, std::string_view configDir, bool dryRun) {
  platform::DropIoResult();
  const std::string searchPath = std::string(configDir) + std::string(c.SearchName);
  const std::string dir = platform::DirectoryOrDot(searchPath);

  // The lock of the conversion: a conversion or an undo of this directory
  // in another run is waited for, and the file judged afresh after it.
  // A lock that cannot be taken leaves the file as it was.
  // The dry run takes no lock; it looks at the lock's name, so it says
  // what the undo would meet there.
  platform::DirLock lock;
  using Outcome = platform::DirLock::Outcome;
  Outcome got = dryRun ? lock.Look(dir) : lock.Try(dir);
  if (got == Outcome::Busy) {
    platform::WriteStdErr(kLockWaitingLine);
    got = lock.Wait(dir);
  }
  if (got == Outcome::Refused) {
    UndoOutcome o = Refusal(std::string(c.SearchName) + ": not undone: " + LockRefusedWords(lock));
    o.Word = "not-locked";
    o.Reason = LockRefusedWords(lock);
    return o;
  }

  const Verdict v = JudgeFile(c, configDir);
  const std::string name =
      v.Kind == VerdictKind::NotFound ? std::string(c.SearchName) : v.OnDiskName;
  const std::string notUndone = name + ": not undone: ";
  // Entries under backup names that were not judged backups are said
  // beside whatever is done: someone else put them there.
  std::vector<std::string> notes;
  // The outcome with its fixed word, the name, the backup chosen (if any)
  // and the notes; a refusal with its reason.
  const auto done = [&name, &notes](std::string line, std::string_view word,
                                    std::string backup = {}) {
    UndoOutcome o = Done(std::move(line));
    o.Word = word;
    o.Name = name;
    o.Backup = std::move(backup);
    o.Notes = notes;
    return o;
  };
  const auto refused = [&name, &notes, &notUndone](std::string reason, std::string backup = {}) {
    UndoOutcome o = Refusal(notUndone + reason);
    o.Name = name;
    o.Backup = std::move(backup);
    o.Reason = std::move(reason);
    o.Notes = notes;
    return o;
  };
  switch (v.Kind) {
    case VerdictKind::NotFound:
      return done(name + ": not found", "not-found");
    case VerdictKind::NeedsConversion:
      return done(name + ": already in the old layout", "old-layout");
    case VerdictKind::Corrupt:
      return done(name + ": is corrupt, nothing to undo", "corrupt");
    case VerdictKind::AlreadyUpdated:
      break;
  }
  const RestoreChoice choice = FindRestoringBackup(c, configDir, v);
  for (const std::string& why : choice.Foreign) {
    std::string note = name + ": ";
    note += why;
    note += ", left alone";
    notes.push_back(std::move(note));
  }
  switch (choice.Outcome) {
    case RestoreChoice::Kind::None:
      if (!choice.Foreign.empty()) {
        std::string why;
        for (const std::string& f : choice.Foreign) why += (why.empty() ? "" : "; ") + f;
        // (The refusal says them; no notes besides.)
        notes.clear();
        return refused(why);
      }
      if (!choice.AnyBackup)
        return done(name + ": already updated, no backup: nothing to undo", "nothing-to-undo");
      return refused("no backup converts to the present file (changed since the conversion?)");
    case RestoreChoice::Kind::Ambiguous:
      return refused(Names(choice.Names) + (choice.Names.size() == 2 ? " both" : " all") +
                     " convert to the present file but differ");
    case RestoreChoice::Kind::Unreadable:
      // The live file refused to this reader is what the conversion calls a
      // share violation (held exclusively elsewhere, or not readable).
      if (choice.Names[0] == name && choice.Code == platform::run_error::kAccessDenied)
        return refused("share violation");
      notes.clear();
      return refused(choice.Names[0] + " cannot be read (" + ErrorText(choice.Code) + ")");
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
      return refused("share violation", choice.Backup);
    if (now.Code() != 0) {
      notes.clear();
      return refused(name + " cannot be read (" + ErrorText(now.Code()) + ")", choice.Backup);
    }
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
    if (held) return refused("share violation", choice.Backup);
  }
  platform::FileCheckReplace(livePath);
  if (const int code = platform::IoResult()) return refused(ErrorText(code), choice.Backup);
  // The entry renamed is the one judged (the rename is by name: see
  // UndoFile in undo.h for what that leaves to a racing process).
  if (!StillJudged(backupPath, choice.BackupEntry))
    return refused(choice.Backup + " was replaced while it was read", choice.Backup);
  if (dryRun)
    return done("would restore " + name + " from " + choice.Backup, "would-restore", choice.Backup);

  // One rename: the name holds the converted file or the restored one at
  // every moment, and the backup's bytes stand under one of the two names.
  platform::HoldInterrupts();
  platform::FileReplace(backupPath, livePath);
  if (const int code = platform::IoResult()) {
    platform::ReleaseInterrupts();
    // Refused though the rights allow it: a holder that came after the
    // probes, or that they cannot see (the conversion's words again).
    if (code == platform::run_error::kAccessDenied)
      return refused("share violation", choice.Backup);
    return refused(ErrorText(code), choice.Backup);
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
  UndoOutcome out = done("restored " + name + " from " + choice.Backup, "restored", choice.Backup);
  if (State().SyncToDisk) {
    platform::SyncDirectory(dir);
    if (const int code = platform::IoResult()) {
      out.Reason = "the directory could not be flushed to the disk (" + ErrorText(code) + ")";
      out.Line += ", but " + out.Reason;
      out.Refused = true;
    }
  }
  platform::ReleaseInterrupts();
  return out;
}

namespace {

// UndoJson(): the outcome of one file as a JSON object.
std::string UndoJson(const FileConversion& c, std::string_view configDir, const UndoOutcome& o) {
  FileAnswer a;
  a.Name = o.Name.empty() ? std::string(c.SearchName) : o.Name;
  a.Path = platform::DirectoryPart(std::string(configDir) + std::string(c.SearchName)) + a.Name;
  a.Outcome = !o.Word.empty() ? o.Word : o.Refused ? "refused" : "";
  a.Backup = o.Backup;
  a.Reason = o.Reason;
  for (const std::string& note : o.Notes) a.Notes += (a.Notes.empty() ? "" : "; ") + note;
  return AnswerJson(a);
}

}  // namespace

int RunUndo(std::string_view configDir, bool dryRun, bool json) {
  bool refused = false;
  bool written = true;
  size_t missing = 0;
  for (const FileConversion* c : BatchOrder()) {
    const UndoOutcome o = UndoFile(*c, configDir, dryRun);
    refused = refused || o.Refused;
    if (o.Word == "not-found") ++missing;
    if (json) {
      written = platform::WriteStdOut(UndoJson(*c, configDir, o)) && written;
    } else {
      written = platform::WriteStdOut(platform::QuoteName(o.Line) + "\n") && written;
      for (const std::string& note : o.Notes)
        written = platform::WriteStdOut(platform::QuoteName(note) + "\n") && written;
    }
    // A request to end the run that came while a file was put back.
    if (const int sig = platform::PendingInterrupt())
      platform::EndByInterrupt(sig, "tolupd: interrupted; " + o.Line);
  }
  // None of the five there: almost always the wrong directory, as --check
  // says.
  return refused || !written || missing == BatchOrder().size() ? 1 : 0;
}

}  // namespace driver
