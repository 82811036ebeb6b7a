#include "driver/convert.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/cp437.h"
#include "base/keys.h"
#include "base/paths.h"
#include "base/run_errors.h"
#include "diag/errhandler.h"
#include "driver/record.h"
#include "driver/state.h"
#include "driver/unattended.h"
#include "driver/verdict.h"
#include "formats/farea.h"
#include "formats/group.h"
#include "formats/hatch.h"
#include "formats/mgicfile.h"
#include "formats/node.h"
#include "platform/checked_io.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "tui/charset.h"
#include "tui/msgbox.h"
#include "tui/settings.h"
#include "tui/statusline.h"

namespace driver {

namespace {

// Describe(): a descriptor from the catalog's entry of `kind` (the name
// searched, the record sizes, the converters) and the names this program
// shows, backs up under and offers in its menu; the backup stem is the
// backup name without its last letter.
FileConversion Describe(formats::FileKind kind, std::string_view shownName,
                        std::string_view backupName, std::string_view statusText,
                        std::string_view menuText, std::string_view helpSubject) {
  const formats::RecordFormat& format = formats::FormatOf(kind);
  return {format.fileName,
          shownName,
          backupName,
          backupName.substr(0, backupName.size() - 1),
          format.oldSize,
          format.newSize,
          statusText,
          format.convert,
          format.convertRecords,
          menuText,
          helpSubject};
}

}  // namespace

const FileConversion kMagicFilesConversion =
    Describe(formats::FileKind::MgicFile, "MGICFILE.TVN", "MGICFILE.BAK",
             "Converting MGICFILE.TVN, please wait", "Convert Magicfile names", "Magic filename");
const FileConversion kHatchConversion =
    Describe(formats::FileKind::Hatch, "HATCH.TVN", "hatch.bak",
             "Converting HATCH.TVN, please wait", "Convert Hatch entries", "Hatch");
const FileConversion kFileAreasConversion =
    Describe(formats::FileKind::FArea, "fareas.tvn", "fareas.bak",
             "Converting fareas.tvn, please wait", "Convert File Manager entries", "File Manager");
const FileConversion kGroupsConversion =
    Describe(formats::FileKind::Group, "grpfile.tvn", "grpfile.bak",
             "Converting grpfile.tvn, please wait", "Convert Group entries", "Groups");
const FileConversion kNodesConversion =
    Describe(formats::FileKind::Node, "nodefile.tvn", "nodefile.bak",
             "Converting nodefile.tvn, please wait", "Convert Node entries", "Node Manager");

namespace {

constexpr std::array<const FileConversion*, 5> kConversions = {
    &kMagicFilesConversion, &kHatchConversion, &kFileAreasConversion, &kGroupsConversion,
    &kNodesConversion};
// Batch mode and the dry run take hatch first, then the others in the
// menu's order.
constexpr std::array<const FileConversion*, 5> HatchFirst() {
  std::array<const FileConversion*, 5> order{&kHatchConversion};
  size_t n = 1;
  for (const FileConversion* c : kConversions)
    if (c != &kHatchConversion) order[n++] = c;
  return order;
}
constexpr std::array<const FileConversion*, 5> kBatchOrder = HatchFirst();

// The reports of ConvertFile. PathAt is the index of the line that shows
// ConfigDir + the shown name (-1 for none).
struct ReportBox {
  std::array<std::string_view, 4> Lines;
  int LineCount;
  int PathAt;
  std::string_view Button;
  bool ClosesOnC;  // the letter C closes it besides Enter and Esc
};

constexpr ReportBox kNotFoundBox = {{"", "not found"}, 2, 0, "Continue", false};
constexpr ReportBox kAlreadyUpdatedBox = {
    {"", "", "has already been updated or does not need to be updated."}, 3, 0, "Continue", true};
constexpr ReportBox kCorruptBox = {{"", "is corrupt"}, 2, 0, "Abort", false};
constexpr ReportBox kShareViolationBox = {{"", "share violation"}, 2, 0, "Abort", false};
constexpr ReportBox kTooManyBackupsBox = {{"Too many backup files for", ""}, 2, 1, "Abort", false};
// A directory whose lock cannot be taken: no turn goes on without it.
constexpr ReportBox kLockForeignBox = {
    {"", "not converted: the directory cannot be locked", "(tolupd.lck there is not a lock file)"},
    3,
    0,
    "Abort",
    false};
constexpr ReportBox kLockUnsupportedBox = {
    {"", "not converted: the directory cannot be locked", "(the file system takes no locks)"},
    3,
    0,
    "Abort",
    false};
constexpr ReportBox kLockFailedBox = {
    {"", "not converted: the directory cannot be locked"}, 2, 0, "Abort", false};
constexpr ReportBox kCompletionBox = {
    {"Update procedure completed", "", "Please run TOLCFG Index to complete", "update procedure"},
    4,
    -1,
    "Ok",
    false};

// The rename result that stands for a sharing violation.
constexpr int kShareViolation = platform::run_error::kHardwareFailure;

// StopWords(): what the record says of a file an obstacle stopped, in the
// words --check begins its line with.
std::string_view StopWords(Obstacle stop) {
  switch (stop) {
    case Obstacle::None:
      break;
    case Obstacle::Held:
    case Obstacle::Unreadable:
    case Obstacle::Changed:
      return "share violation";
    case Obstacle::MayNotReplace:
      return "may not be replaced by this user here";
    case Obstacle::NoFreeName:
      return "no free backup name";
  }
  return "";
}

// RecordReport(): the line of the run's record for a box that leaves the
// file as it was, in the words of --check (what stopped it, when an
// obstacle did); for any other box its own words.
void RecordReport(const ReportBox& report, Obstacle stop, const FileConversion& conversion) {
  if (&report == &kCompletionBox) return;  // recorded with its figures
  std::string_view what =
      stop != Obstacle::None           ? StopWords(stop)
      : &report == &kNotFoundBox       ? "not found"
      : &report == &kAlreadyUpdatedBox ? "already updated"
      : &report == &kCorruptBox        ? "corrupt"
      : &report == &kShareViolationBox ? "share violation"
      : &report == &kTooManyBackupsBox ? "no free backup name"
      : &report == &kLockForeignBox    ? "directory not locked: tolupd.lck there is not a lock file"
      : &report == &kLockUnsupportedBox ? "directory not locked: the file system takes no locks"
      : &report == &kLockFailedBox      ? "directory not locked"
                                        : "";
  std::string words;
  for (int i = 0; what.empty() && i < report.LineCount; ++i) {
    if (i == report.PathAt || report.Lines[i].empty()) continue;
    if (!words.empty()) words += ' ';
    words += report.Lines[i];
  }
  if (what.empty()) {
    while (!words.empty() && words.back() == '.') words.pop_back();
    what = words;
  }
  RecordLeft(conversion, what);
}

constexpr std::array<const ReportBox*, 9> kReportBoxes = {
    &kNotFoundBox,        &kAlreadyUpdatedBox, &kCorruptBox,
    &kShareViolationBox,  &kTooManyBackupsBox, &kLockForeignBox,
    &kLockUnsupportedBox, &kLockFailedBox,     &kCompletionBox};

// BuildReport(): the box of a report with its path line.
void BuildReport(tui::MessageBox& box, const ReportBox& report, std::string_view path) {
  tui::CharSet keys = tui::MakeCharSet({keys::kEnter, keys::kEsc});
  if (report.ClosesOnC) keys.set('C');
  tui::BoxInit(box, keys);
  for (int i = 0; i < report.LineCount; ++i) {
    if (i == report.PathAt)
      tui::BoxAddPathLine(box, path);
    else
      tui::BoxAddLine(box, report.Lines[i]);
  }
  tui::BoxAddButton(box, report.Button);
}

// ShowReport(): runs one report box; its answer is not used.
void ShowReport(const ReportBox& report, const FileConversion& conversion) {
  tui::MessageBox box;
  const std::string path =
      platform::NameForDisplay(State().ConfigDir + std::string(conversion.ShownName));
  BuildReport(box, report, path);
  tui::BoxRun(box);
  tui::BoxDone(box);
}

// Our own names beside a file while it is converted: the new file while it
// is written, and (where the file system cannot link) the complete new file
// while the old one is moved to its backup name. Each is the file's name, a
// mark and a tag that no other process can foresee, so nobody can put
// anything in their way beforehand; what a run that was killed left is
// recognised by that pattern, being a plain file of ours (FindOwnFiles)
// and nothing else.
constexpr std::string_view kTempMark = ".tolupd-tmp-";
constexpr std::string_view kReadyMark = ".tolupd-new-";
constexpr size_t kTagLength = 16;  // hexadecimal digits (UnforeseenTag)
// A name taken under our hands (it cannot be foreseen: all but never) is
// tried again with another tag this many times.
constexpr int kNameTries = 8;

constexpr std::string_view kWaitingText =
    "Waiting: another run is converting files in this directory";

// A held interrupt, found at a point where the conversion can stop.
struct Interrupted {
  int Signal;
};
// The file read is not (or no longer) the file whose size was judged.
struct FileChanged {};

void CheckInterrupt() {
  if (const int sig = platform::PendingInterrupt()) throw Interrupted{sig};
}

// InterruptHold: while it lives, a request to end the run is noted instead
// of acted on, so that the change in progress is finished or taken back
// first; the earlier handling comes back when it goes.
class InterruptHold {
 public:
  InterruptHold() { platform::HoldInterrupts(); }
  ~InterruptHold() { platform::ReleaseInterrupts(); }
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};

// DirectoryLock: one run at a time judges and converts the files of a
// directory. Taken for one file's turn (waiting while another run holds
// it: the status line says so, and standard error once wherever it is not
// the screen drawn on) and given back when it goes, before any box waits
// for a key. A lock that cannot be taken leaves the turn as it was, with
// Refusal() its box; a directory this run may not change needs none.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& dir) {
    Outcome got = lock_.Try(dir);
    if (got == Outcome::Busy) {
      // A run without a screen (--convert) says it on standard error alone.
      const bool unattended = State().Unattended;
      if (!unattended) {
        const tui::ColorScheme& colors = tui::Colors();
        tui::StatusLine(kWaitingText, colors.Status, colors.StatusHigh);
      }
      if (unattended || !platform::StdErrIsScreen()) platform::WriteStdErr(kLockWaitingLine);
      got = lock_.Wait(dir);
    }
    if (got != Outcome::Refused) return;
    switch (lock_.Why()) {
      case platform::DirLock::Problem::Foreign:
        refusal_ = &kLockForeignBox;
        break;
      case platform::DirLock::Problem::Unsupported:
        refusal_ = &kLockUnsupportedBox;
        break;
      default:
        refusal_ = &kLockFailedBox;
        break;
    }
  }
  const ReportBox* Refusal() const { return refusal_; }

 private:
  using Outcome = platform::DirLock::Outcome;
  platform::DirLock lock_;
  const ReportBox* refusal_ = nullptr;
};

// One change made to the directory, and how it is taken back. Restoring
// steps put the original bytes back under a name, or clear the way for the
// steps that do (the new file's read-only mark taken off); when one fails,
// the undo stops there, so nothing that still holds the original is
// removed. Clean-up steps only remove names of ours that hold nothing else.
struct UndoStep {
  enum Kind { Erase, Rename, Link, RelinkOver, ClearReadOnly } kind;
  std::string a, b, c;  // names, by kind: Erase a; Rename/Link a -> b;
                        // RelinkOver: a second name c of a, then c over b;
                        // ClearReadOnly: the read-only mark of a taken off
  bool restoring;
  std::string ifFailed;  // what the report says when this step fails
};

// A file on its way from the old to the new layout.
struct Job {
  const FileConversion& conv;
  std::string SearchPath;  // ConfigDir + search name: where the new file goes
  std::string LivePath;    // the old file under the name it has on disk
  std::string BackupPath;
  std::string TempPath;
  std::string ReadyPath;
  std::string Dir;          // the directory that holds them
  Verdict Judged;           // what was judged of the old file: its size and identity
  platform::FileId Opened;  // the open old file: its identity and write time
  bool Linked = false;      // the backup name is a second name of the old file
  bool Adopted = false;     // ... left by an earlier, interrupted run
  ReadHandle Old;
  platform::FileHandle New = platform::kNoFile;
  std::string NotKept;  // why some attribute of the old file was not kept ("" when all were)
  std::vector<UndoStep> Undo;

  explicit Job(const FileConversion& c) : conv(c) {}
};

// CheckUntouched(): the I/O check of a step that comes before any change:
// a failure is raised with a report that says the file was left alone.
void CheckUntouched(const std::string& path) {
  const int code = platform::IoResult();
  if (code != 0)
    throw platform::IoFailure(code, platform::IoResultFile(), path + " was left as it was");
}

// CloseQuietly(): closes a handle of the job, dropping any result.
void CloseQuietly(platform::FileHandle& h) {
  if (h == platform::kNoFile) return;
  platform::DropIoResult();
  platform::FileClose(h);
  platform::DropIoResult();
  h = platform::kNoFile;
}

// WorkingName(): a fresh name of ours beside the file, with `mark`.
std::string WorkingName(const Job& j, std::string_view mark) {
  return j.SearchPath + std::string(mark) + platform::UnforeseenTag();
}

// Leftovers(): the files of ours with `mark` that a run which was killed
// left beside the file: the name's pattern (the mark and a tag of
// hexadecimal digits), a regular file (no link followed), of this user or
// of the directory's owner. Anything else under such a name is not ours: it is
// neither removed nor followed nor put in place. Where the directory
// cannot be looked at, nothing is found (the leftovers wait for a later
// run; the conversion itself then finds what stops it).
std::vector<std::string> Leftovers(const Job& j, std::string_view mark) {
  const std::string prefix = j.SearchPath + std::string(mark);
  std::vector<std::string> found =
      platform::FindOwnFiles(prefix, platform::LastPart(prefix).size() + kTagLength);
  platform::DropIoResult();
  std::erase_if(found, [](const std::string& name) {
    const std::string_view tag = std::string_view(name).substr(name.size() - kTagLength);
    return !std::all_of(tag.begin(), tag.end(),
                        [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  });
  return found;
}

// Recover(): what an earlier run that was killed left of this file: a
// complete new file waiting for its name while the old file already bears
// its backup name is put in place; any other file of ours is removed.
// Returns true when a conversion was completed here.
bool Recover(Job& j) {
  bool completed = false;
  bool changed = false;
  for (const std::string& ready : Leftovers(j, kReadyMark)) {
    const auto live = platform::FindFile(j.SearchPath, platform::attr::kAnyFile);
    const bool liveMissing = platform::IoResult() != 0 || !live;
    if (liveMissing) {
      platform::FileRenameNew(ready, j.SearchPath);
      CheckUntouched(j.SearchPath);
      completed = true;
    } else {
      platform::FileErase(ready);
      CheckUntouched(j.SearchPath);
    }
    changed = true;
  }
  for (const std::string& temp : Leftovers(j, kTempMark)) {
    platform::FileErase(temp);
    CheckUntouched(j.SearchPath);
    changed = true;
  }
  if (changed) {
    platform::SyncDirectory(j.Dir);
    CheckUntouched(j.SearchPath);
  }
  return completed;
}

// NameTaken(): after a refused creation or rename to `name`: whether that
// is because something stands under the name (to be tried again under
// another one) rather than for a reason that holds for any name.
bool NameTaken(const std::string& name) {
  platform::FindEntry(name);
  return platform::IoResult() == 0;
}

// UnderFreshName(): `step`, a creation of or a rename to `name`, made
// under a fresh name of ours with `mark`, and again under another one while
// the name turns out to be taken; any other failure is raised.
template <typename Step>
void UnderFreshName(const Job& j, std::string_view mark, std::string& name, Step step) {
  for (int tries = 1;; ++tries) {
    name = WorkingName(j, mark);
    step();
    const int result = platform::IoResult();
    if (result == 0) return;
    // A copy: the search of NameTaken() below replaces the last result.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::string file = platform::IoResultFile();
    if (tries == kNameTries || result != platform::run_error::kAccessDenied || !NameTaken(name)) {
      platform::SetIoResult(result, file);
      platform::IoCheck();
    }
  }
}

// CreateTemp(): the new file, created under a fresh name of ours that
// nothing else holds (never an existing entry, never through a link).
void CreateTemp(Job& j) {
  UnderFreshName(j, kTempMark, j.TempPath, [&j] { j.New = platform::FileCreateNew(j.TempPath); });
}

// RenameToReady(): the complete new file moves to a fresh name of ours,
// never in the place of anything that stands there.
void RenameToReady(Job& j) {
  UnderFreshName(j, kReadyMark, j.ReadyPath,
                 [&j] { platform::FileRenameNew(j.TempPath, j.ReadyPath); });
}

// What one try of a backup name as a second name of the old file did.
enum class LinkTry { Made, NoLinks, Refused, ShareViolation };

LinkTry TryLink(const std::string& from, const std::string& to) {
  if (!platform::FileLink(from, to)) return LinkTry::NoLinks;
  const int result = platform::IoResult();
  return result == 0                 ? LinkTry::Made
         : result == kShareViolation ? LinkTry::ShareViolation
                                     : LinkTry::Refused;
}

// MakeBackup(): gives the old file the backup name chosen for it, the first
// change to the directory. Where the file system can link, the name is
// made at once as a second name of the old file (which stays under its own
// name until the new one replaces it); a name that already is a second
// name of it (left by a run that was killed) is taken as it is. Elsewhere
// the name is only noted, and the old file is moved there once the new
// file is complete. A name that cannot be made is passed over for the next
// free one, as the numbered names are tried; a sharing violation on the
// first try stops. Returns the box of a file left without a backup, or
// null.
const ReportBox* MakeBackup(Job& j, BackupName backup) {
  const std::string& configDir = State().ConfigDir;
  for (bool first = true;; first = false) {
    j.BackupPath = configDir + backup.Name;
    if (backup.Adopted) {
      j.Linked = j.Adopted = true;
      return nullptr;
    }
    switch (TryLink(j.LivePath, j.BackupPath)) {
      case LinkTry::Made:
        j.Linked = true;
        j.Undo.push_back({UndoStep::Erase,
                          j.BackupPath,
                          {},
                          {},
                          false,
                          "the original is also under the name " + j.BackupPath});
        return nullptr;
      case LinkTry::NoLinks:
        return nullptr;
      case LinkTry::ShareViolation:
        if (first) return &kShareViolationBox;
        break;
      case LinkTry::Refused:
        break;
    }
    const auto next = FirstFreeBackupName(j.conv, configDir, j.Judged.Id, backup.Index + 1);
    if (!next) return &kTooManyBackupsBox;
    backup = *next;
  }
}

// Progress: how far a long conversion is. A conversion that has run for a
// second shows its share done ("Converting HATCH.TVN, please wait: 42%") on
// the status line, or (without a screen, when standard error is a
// terminal) on a line of standard error that is written over in place; a
// new figure at most a few times a second and only when it changed, so the
// terminal receives a few bytes per update. Finish() puts the status line
// back as it was, or erases the line of standard error.
class Progress {
 public:
  Progress(const FileConversion& conv, int64_t total)
      : conv_(conv), total_(total), start_(platform::MonotonicMs()) {}
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Update(): `done` bytes of the old file are converted.
  void Update(int64_t done) {
    const State where = Where();
    if (where == State::Nowhere || total_ <= 0) return;
    const int64_t now = platform::MonotonicMs();
    if (now - start_ < kFirstMs || (shownMs_ >= 0 && now - shownMs_ < kEveryMs)) return;
    const int percent = static_cast<int>(std::min<int64_t>(99, done * 100 / total_));
    if (percent == percent_) return;
    percent_ = percent;
    shownMs_ = now;
    const std::string text = std::string(conv_.StatusText) + ": " + std::to_string(percent) + "%";
    if (where == State::StdErr) {
      std::string line(1, '\r');
      platform::WriteStdErr(line += text);
      width_ = text.size();
    } else {
      const tui::ColorScheme& colors = tui::Colors();
      tui::StatusLine(text, colors.Status, colors.StatusHigh);
    }
  }

  void Finish() {
    if (percent_ < 0) return;
    percent_ = -1;
    if (Where() == State::StdErr) {
      // Blanks over the figure, between two carriage returns.
      std::string blank(width_ + 2, ' ');
      blank.front() = blank.back() = '\r';
      platform::WriteStdErr(blank);
    } else {
      const tui::ColorScheme& colors = tui::Colors();
      tui::StatusLine(conv_.StatusText, colors.Status, colors.StatusHigh);
    }
  }

 private:
  enum class State { Screen, StdErr, Nowhere };
  static State Where() {
    if (!driver::State().Unattended) return State::Screen;
    return driver::State().ProgressOnStdErr ? State::StdErr : State::Nowhere;
  }
  static constexpr int64_t kFirstMs = 1000;  // a shorter conversion shows nothing
  static constexpr int64_t kEveryMs = 250;   // at most four updates a second

  const FileConversion& conv_;
  int64_t total_;
  int64_t start_;
  int64_t shownMs_ = -1;
  int percent_ = -1;  // the figure shown; -1 while none is
  size_t width_ = 0;
};

// CopyRecords(): reads the old file in blocks of whole records, converts
// each record into a zero-filled new record and writes the block; checks
// for a held interrupt before each block. The bytes read must be exactly
// the size that was judged, and the file must not have been written
// meanwhile (a rewrite of the same size shows in its write time).
void CopyRecords(Job& j) {
  const uint32_t oldSize = j.conv.OldSize;
  const uint32_t newSize = j.conv.NewSize;
  const size_t perBlock = std::max<size_t>(1, State().CopyBlockBytes / oldSize);
  std::vector<uint8_t> oldBlock(perBlock * oldSize);
  std::vector<uint8_t> newBlock(perBlock * newSize);
  constexpr int64_t kFlushEvery = 8 << 20;  // start writing back every 8 MiB
  int64_t read = 0;
  int64_t written = 0;
  int64_t flushed = 0;
  Progress progress(j.conv, j.Judged.Size);
  for (;;) {
    CheckInterrupt();
    const int64_t got =
        platform::FileRead(j.Old.Get(), oldBlock.data(), static_cast<int64_t>(oldBlock.size()));
    platform::IoCheck();
    if (got == 0) break;
    if (got % oldSize != 0) throw FileChanged{};
    read += got;
    const size_t records = static_cast<size_t>(got / oldSize);
    // The block converter writes every byte of the new records.
    j.conv.ConvertRecords(oldBlock.data(), newBlock.data(), records);
    platform::checked::FileWrite(j.New, newBlock.data(), static_cast<int64_t>(records * newSize));
    written += static_cast<int64_t>(records * newSize);
    if (written - flushed >= kFlushEvery) {
      platform::FileStartFlush(j.New, flushed, written - flushed);
      flushed = written;
    }
    progress.Update(read);
  }
  progress.Finish();
  if (read != j.Judged.Size) throw FileChanged{};
  int64_t size = 0;
  const platform::FileId now = platform::FileIdentity(j.Old.Get(), size);
  platform::IoCheck();
  if (now != j.Opened || now.written != j.Opened.written || size != j.Judged.Size)
    throw FileChanged{};
}

// SyncDir(): makes the directory's entries durable (unless switched off).
void SyncDir(const Job& j) {
  if (!State().SyncToDisk) return;
  platform::checked::SyncDirectory(j.Dir);
}

// KeepReadOnly(): the new file, under its name, gets the read-only mark
// when the old file had it. The swap by FileReplace carries the mark
// itself; the rename path gives it here, after the last rename, since until
// then an undo must be able to erase the new file. Where the permission
// bits were copied the mark is there already: that costs one attribute
// read, for read-only files only.
void KeepReadOnly(Job& j) {
  if (!(j.Judged.Attr & platform::attr::kReadOnly)) return;
  const uint8_t now = platform::checked::GetFileAttr(j.SearchPath);
  if (now & platform::attr::kReadOnly) return;
  platform::checked::SetFileAttr(j.SearchPath, now | platform::attr::kReadOnly);
  // A read-only new file can no longer be erased: the undo stops here when
  // the mark stays.
  j.Undo.push_back({UndoStep::ClearReadOnly,
                    j.SearchPath,
                    {},
                    {},
                    true,
                    j.SearchPath + " holds the new file; the original is in " + j.BackupPath});
}

// WriteAndSwap(): writes the new file under the temporary name, flushes it
// and puts it in place of the old one, so that the file's own name holds
// either the whole old file or the whole new one at every moment, and the
// old bytes always stand under the file's name or its backup name.
void WriteAndSwap(Job& j) {
  CheckInterrupt();
  CreateTemp(j);
  j.Undo.push_back({UndoStep::Erase,
                    j.TempPath,
                    {},
                    {},
                    false,
                    "the unfinished " + j.TempPath + " is left (the next run removes it)"});
  CopyRecords(j);
  j.NotKept = platform::checked::FileCopyPermissions(j.Old.Get(), j.New);
  if (State().SyncToDisk) {
    platform::checked::FileSync(j.New);
  }
  platform::FileClose(j.New);
  j.New = platform::kNoFile;
  platform::IoCheck();
  platform::FileClose(j.Old.Release());
  platform::IoCheck();
  // The old file's name must still lead to the file that was read: one
  // that was swapped meanwhile (for a link to another file, say) is not
  // taken away or replaced; the conversion is taken back.
  const auto live = platform::FindFile(j.LivePath, platform::attr::kAnyFile);
  platform::IoCheck();
  if (!live || live->id != j.Opened) throw FileChanged{};

  if (j.Linked && platform::LastPart(j.LivePath) == platform::LastPart(j.SearchPath)) {
    SyncDir(j);  // the backup name is on the disk before the swap
    CheckInterrupt();
    platform::checked::FileReplace(j.TempPath, j.SearchPath);
    j.Undo.back() = {UndoStep::RelinkOver,
                     j.BackupPath,
                     j.SearchPath,
                     j.TempPath,
                     true,
                     j.SearchPath + " holds the new file; the original is in " + j.BackupPath};
  } else {
    // No second name of the old file could be made, or the old file bears a
    // case variant of the name (which goes, as a rename to the backup name
    // would have taken it): the complete new file waits under a name of its
    // own while the old name is taken away, so a run that is killed in
    // between leaves it for the next run to put in place.
    RenameToReady(j);
    j.Undo.back() = {UndoStep::Erase,
                     j.ReadyPath,
                     {},
                     {},
                     false,
                     "the new file " + j.ReadyPath + " is left (the next run removes it)"};
    SyncDir(j);
    CheckInterrupt();
    if (j.Linked) {
      platform::checked::FileErase(j.LivePath);
      j.Undo.push_back({UndoStep::Link,
                        j.BackupPath,
                        j.LivePath,
                        {},
                        true,
                        "the original is in " + j.BackupPath});
    } else {
      platform::checked::FileRename(j.LivePath, j.BackupPath);
      j.Undo.push_back({UndoStep::Rename,
                        j.BackupPath,
                        j.LivePath,
                        {},
                        true,
                        "the original is in " + j.BackupPath});
    }
    SyncDir(j);
    platform::checked::FileRenameNew(j.ReadyPath, j.SearchPath);
    j.Undo.push_back({UndoStep::Rename,
                      j.SearchPath,
                      j.ReadyPath,
                      {},
                      true,
                      j.SearchPath + " holds the new file; the original is in " + j.BackupPath});
    KeepReadOnly(j);
  }
  SyncDir(j);
  CheckInterrupt();
}

// Undo(): takes back every change of the job, newest first. Returns "" when
// the directory is as it was before the file, else what is left and where
// the original bytes are.
std::string Undo(Job& j) {
  CloseQuietly(j.New);
  j.Old.Close();
  platform::DropIoResult();
  std::string left;
  auto note = [&left](const std::string& text) {
    if (!left.empty()) left += "; ";
    left += text;
  };
  while (!j.Undo.empty()) {
    const UndoStep step = j.Undo.back();
    j.Undo.pop_back();
    switch (step.kind) {
      case UndoStep::Erase:
        platform::FileErase(step.a);
        break;
      case UndoStep::Rename:
        platform::FileRename(step.a, step.b);
        break;
      case UndoStep::Link:
        if (!platform::FileLink(step.a, step.b))
          platform::SetIoResult(platform::run_error::kAccessDenied, step.b);
        break;
      case UndoStep::RelinkOver:
        if (!platform::FileLink(step.a, step.c))
          platform::SetIoResult(platform::run_error::kAccessDenied, step.c);
        platform::FileReplace(step.c, step.b);
        break;
      case UndoStep::ClearReadOnly: {
        // Marks read from a failed call are not written back.
        const uint8_t marks = platform::GetFileAttr(step.a);
        if (platform::IoResult() == 0)
          platform::SetFileAttr(step.a, marks & static_cast<uint8_t>(~platform::attr::kReadOnly));
        break;
      }
    }
    if (platform::IoResult() == 0) continue;
    note(step.ifFailed);
    if (step.restoring) break;  // what is left still holds the original
  }
  platform::SyncDirectory(j.Dir);
  platform::DropIoResult();
  return left;
}

// The line of the report that says what became of the file.
std::string Outcome(const Job& j, const std::string& left) {
  return left.empty() ? j.LivePath + " was left as it was" : "the undo did not finish: " + left;
}

// How a file's turn ended: the box to show once the lock and the held
// interrupts are given back, what the line says of the file if a request
// to end the run was noted meanwhile, and a request found during the
// conversion (which ends the run at once, with no box).
struct Ending {
  const ReportBox* Box = nullptr;
  std::string Left = {};
  int Signal = 0;
  Obstacle Stop = Obstacle::None;  // what left the file as it was, if anything did
  Verdict Judged = {};             // what the file was judged
  std::string Backup = {};         // the backup's last name, once converted
};

// Commit(): the second half of a file's turn, from the first change on:
// the backup name, the new file written and put in place, or everything
// taken back. A step refused with access denied (on Windows also a sharing
// violation) is an ordinary obstacle: taken back, it ends in the "share
// violation" box. Any other failure, or an undo that cannot finish, is
// raised.
Ending Commit(Job& j, const BackupName& backup) {
  const std::string untouched = j.LivePath + " was left as it was";
  try {
    if (const ReportBox* refused = MakeBackup(j, backup))
      return {refused, untouched, 0,
              refused == &kShareViolationBox ? Obstacle::Held : Obstacle::NoFreeName};
    if (!State().Unattended) {
      const tui::ColorScheme& colors = tui::Colors();
      tui::StatusLine(j.conv.StatusText, colors.Status, colors.StatusHigh);
    }
    WriteAndSwap(j);
  } catch (const Interrupted& stop) {
    const std::string left = Undo(j);
    return {nullptr, Outcome(j, left), stop.Signal};
  } catch (const FileChanged&) {
    const std::string left = Undo(j);
    if (!left.empty())
      throw platform::IoFailure(kShareViolation, j.LivePath,
                                "the file changed while it was read; " + Outcome(j, left));
    return {&kShareViolationBox, untouched, 0, Obstacle::Changed};
  } catch (const platform::IoFailure& failure) {
    const std::string left = Undo(j);
    // A step this user was refused: the directory's rights said no.
    if (failure.Code() == platform::run_error::kAccessDenied && left.empty())
      return {&kShareViolationBox, untouched, 0, Obstacle::MayNotReplace};
    throw platform::IoFailure(failure.Code(), failure.File(), Outcome(j, left));
  } catch (...) {
    Undo(j);
    throw;
  }
  State().FilesConverted = true;
  RecordConverted(j.conv, j.Judged.Size / j.conv.OldSize, platform::LastPart(j.BackupPath),
                  j.NotKept);
  Ending done{&kCompletionBox, j.SearchPath + " was converted"};
  done.Backup = std::string(platform::LastPart(j.BackupPath));
  return done;
}

// TakeTurn(): one file's turn under the directory lock. The first half,
// with nothing changed: the leftovers of a killed run cleared, the file
// judged, opened and examined and its backup name chosen (PlanConversion,
// which the dry run shares); then, with interrupts held, Commit().
Ending TakeTurn(const FileConversion& conversion) {
  DriverState& state = State();
  const std::string searchPath = state.ConfigDir + std::string(conversion.SearchName);
  const std::string dir = platform::DirectoryOrDot(searchPath);
  // Declared after the lock, the job's files are closed before it is given
  // back: a run that waits for the lock must not find the old file open.
  const DirectoryLock lock(dir);
  if (lock.Refusal()) return {lock.Refusal()};
  Job j(conversion);
  j.SearchPath = searchPath;
  j.Dir = dir;
  if (Recover(j)) state.FilesConverted = true;

  Plan plan = PlanConversion(conversion, state.ConfigDir);
  if (plan.Failure != 0)
    throw platform::IoFailure(plan.Failure, plan.FailedFile, plan.LivePath + " was left as it was");
  const auto left = [&plan](const ReportBox* box) {
    Ending e{box};
    e.Stop = plan.Stop;
    e.Judged = plan.Judged;
    return e;
  };
  switch (plan.Judged.Kind) {
    case VerdictKind::NotFound:
      return left(&kNotFoundBox);
    case VerdictKind::AlreadyUpdated:
      return left(&kAlreadyUpdatedBox);
    case VerdictKind::Corrupt:
      return left(&kCorruptBox);
    case VerdictKind::NeedsConversion:
      break;
  }
  switch (plan.Stop) {
    case Obstacle::None:
      break;
    case Obstacle::Held:
    case Obstacle::Unreadable:
    case Obstacle::Changed:
      return left(&kShareViolationBox);
    case Obstacle::MayNotReplace:
    case Obstacle::NoFreeName:
      return left(&kTooManyBackupsBox);
  }
  j.Judged = plan.Judged;
  j.LivePath = plan.LivePath;
  j.Opened = plan.Opened;
  j.Old = std::move(plan.Old);

  // From the first change on, a request to end the run is acted on only
  // once the file is converted or taken back.
  const InterruptHold hold;
  Ending end = Commit(j, *plan.Backup);
  end.Judged = j.Judged;
  return end;
}

// RunTurn(): one file's turn and its line in the record of the run; a
// request to end the run that came meanwhile ends it here, before any box.
Ending RunTurn(const FileConversion& conversion) {
  // A result left over from elsewhere would turn every operation into a no-op.
  platform::DropIoResult();
  Ending end = TakeTurn(conversion);
  // The lock and the held interrupts are given back by now.
  if (const int sig = end.Signal ? end.Signal : platform::PendingInterrupt())
    platform::EndByInterrupt(sig, "tolupd: interrupted; " + end.Left);
  RecordReport(*end.Box, end.Stop, conversion);
  return end;
}

}  // namespace

std::string LockRefusedWords(const platform::DirLock& lock) {
  switch (lock.Why()) {
    case platform::DirLock::Problem::Foreign:
      return "the directory cannot be locked (tolupd.lck there is not a lock file)";
    case platform::DirLock::Problem::Unsupported:
      return "the directory cannot be locked (the file system takes no locks)";
    default:
      return "the directory cannot be locked (" +
             diag::RunErrorText(static_cast<uint16_t>(lock.Code())) + ")";
  }
}

std::span<const FileConversion* const> FileConversions() {
  return kConversions;
}

std::span<const FileConversion* const> BatchOrder() {
  return kBatchOrder;
}

void ConvertFile(const FileConversion& conversion) {
  ShowReport(*RunTurn(conversion).Box, conversion);
}

TurnResult ConvertFileQuietly(const FileConversion& conversion) {
  const Ending end = RunTurn(conversion);
  const bool notLocked =
      end.Box == &kLockForeignBox || end.Box == &kLockUnsupportedBox || end.Box == &kLockFailedBox;
  return {end.Box == &kCompletionBox, end.Judged, end.Stop, end.Backup, notLocked};
}

void ConvertMagicFiles() {
  ConvertFile(kMagicFilesConversion);
}
void ConvertHatch() {
  ConvertFile(kHatchConversion);
}
void ConvertFileAreas() {
  ConvertFile(kFileAreasConversion);
}
void ConvertGroups() {
  ConvertFile(kGroupsConversion);
}
void ConvertNodes() {
  ConvertFile(kNodesConversion);
}

std::vector<tui::MessageBox> ReportBoxes(std::string_view path) {
  std::vector<tui::MessageBox> boxes(kReportBoxes.size());
  for (size_t i = 0; i < kReportBoxes.size(); ++i) BuildReport(boxes[i], *kReportBoxes[i], path);
  return boxes;
}

std::vector<std::string_view> ConversionStatusTexts() {
  std::vector<std::string_view> texts = {kWaitingText};
  for (const FileConversion* c : kConversions) texts.push_back(c->StatusText);
  return texts;
}

}  // namespace driver
