#include "driver/convert.h"

#include <algorithm>
#include <array>
#include <vector>

#include "driver/state.h"
#include "driver/verdict.h"
#include "formats/farea.h"
#include "formats/group.h"
#include "formats/hatch.h"
#include "formats/mgicfile.h"
#include "formats/node.h"
#include "platform/checked_io.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/io_result.h"
#include "platform/keys.h"
#include "platform/paths.h"
#include "platform/run_errors.h"
#include "tui/charset.h"
#include "tui/msgbox.h"
#include "tui/settings.h"
#include "tui/statusline.h"

namespace driver {

namespace {

// Describe(): a descriptor from the catalog's entry of `kind` (the name
// searched, the record sizes, the converters) and the names this program
// shows and backs up under; the backup stem is the backup name without its
// last letter.
FileConversion Describe(formats::FileKind kind, std::string_view shownName,
                        std::string_view backupName, std::string_view statusText) {
  const formats::RecordFormat& format = formats::FormatOf(kind);
  return {
      format.fileName,      shownName,      backupName, backupName.substr(0, backupName.size() - 1),
      format.oldSize,       format.newSize, statusText, format.convert,
      format.convertRecords};
}

}  // namespace

const FileConversion kMagicFilesConversion =
    Describe(formats::FileKind::MgicFile, "MGICFILE.TVN", "MGICFILE.BAK",
             "Converting MGICFILE.TVN, please wait");
const FileConversion kHatchConversion = Describe(formats::FileKind::Hatch, "HATCH.TVN", "hatch.bak",
                                                 "Converting HATCH.TVN, please wait");
const FileConversion kFileAreasConversion = Describe(
    formats::FileKind::FArea, "fareas.tvn", "fareas.bak", "Converting fareas.tvn, please wait");
const FileConversion kGroupsConversion = Describe(
    formats::FileKind::Group, "grpfile.tvn", "grpfile.bak", "Converting grpfile.tvn, please wait");
const FileConversion kNodesConversion =
    Describe(formats::FileKind::Node, "nodefile.tvn", "nodefile.bak",
             "Converting nodefile.tvn, please wait");

namespace {

constexpr std::array<const FileConversion*, 5> kConversions = {
    &kMagicFilesConversion, &kHatchConversion, &kFileAreasConversion, &kGroupsConversion,
    &kNodesConversion};
constexpr std::array<const FileConversion*, 5> kBatchOrder = {
    &kHatchConversion, &kMagicFilesConversion, &kFileAreasConversion, &kGroupsConversion,
    &kNodesConversion};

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
constexpr ReportBox kCompletionBox = {
    {"Update procedure completed", "", "Please run TOLCFG Index to complete", "update procedure"},
    4,
    -1,
    "Ok",
    false};

// The rename result that stands for a sharing violation.
constexpr int kShareViolation = platform::run_error::kHardwareFailure;

constexpr std::array<const ReportBox*, 6> kReportBoxes = {&kNotFoundBox,       &kAlreadyUpdatedBox,
                                                          &kCorruptBox,        &kShareViolationBox,
                                                          &kTooManyBackupsBox, &kCompletionBox};

// BuildReport(): the box of a report with its path line.
void BuildReport(tui::MessageBox& box, const ReportBox& report, std::string_view path) {
  tui::CharSet keys = tui::MakeCharSet({keys::kEnter, keys::kEsc});
  if (report.ClosesOnC) keys.set('C');
  tui::BoxInit(box, keys);
  for (int i = 0; i < report.LineCount; ++i)
    tui::BoxAddLine(box, i == report.PathAt ? path : report.Lines[i]);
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
// while the old one is moved to its backup name.
constexpr std::string_view kTempSuffix = ".tolupd-tmp";
constexpr std::string_view kReadySuffix = ".tolupd-new";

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

// One change made to the directory, and how it is taken back. Restoring
// steps put the original bytes back under a name, or clear the way for the
// steps that do (the new file's read-only mark taken off); when one fails,
// the undo stops there, so nothing that still holds the original is
// removed. Clean-up steps only remove names of ours that hold nothing else.
struct UndoStep {
  enum Kind { Erase, Rename, Replace, Link, RelinkOver, ClearReadOnly } kind;
  std::string a, b, c;  // names, by kind: Erase a; Rename/Replace/Link a -> b;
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
  std::string Dir;       // the directory that holds them
  Verdict Judged;        // what was judged of the old file: its size and identity
  bool Linked = false;   // the backup name is a second name of the old file
  bool Adopted = false;  // ... left by an earlier, interrupted run
  platform::FileHandle Old = platform::kNoFile;
  platform::FileHandle New = platform::kNoFile;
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

// ExistsExactly(): whether an ordinary file of exactly this last name
// exists (our own names are never matched without regard to case). A run
// of ours leaves nothing else: a directory, a device or a symbolic link
// that leads nowhere under such a name is not ours to move or remove.
bool ExistsExactly(const std::string& path) {
  constexpr uint8_t kOrdinary =
      platform::attr::kArchive | platform::attr::kReadOnly | platform::attr::kHidden;
  const auto found = platform::FindFile(path, kOrdinary);
  platform::DropIoResult();
  return found && found->name == platform::LastPart(path);
}

// Recover(): what an earlier run that was killed left of this file: a
// complete new file waiting for its name while the old file already bears
// its backup name is put in place; any other file of ours is removed.
// Returns true when a conversion was completed here.
bool Recover(Job& j) {
  bool completed = false;
  bool changed = false;
  if (ExistsExactly(j.ReadyPath)) {
    const auto live = platform::FindFile(j.SearchPath, platform::attr::kAnyFile);
    const bool liveMissing = platform::IoResult() != 0 || !live;
    if (liveMissing) {
      platform::FileRenameNew(j.ReadyPath, j.SearchPath);
      CheckUntouched(j.SearchPath);
      completed = true;
    } else {
      platform::FileErase(j.ReadyPath);
      CheckUntouched(j.SearchPath);
    }
    changed = true;
  }
  if (ExistsExactly(j.TempPath)) {
    platform::FileErase(j.TempPath);
    CheckUntouched(j.SearchPath);
    changed = true;
  }
  if (changed) {
    platform::SyncDirectory(j.Dir);
    CheckUntouched(j.SearchPath);
  }
  return completed;
}

// The outcome of the choice of a backup name.
enum class BackupChoice { Made, ShareViolation, TooMany };

// ChooseBackup(): the backup name, first free of the backup name and the
// stem with the digits 1 to 9. Where the file system can link, the name is
// made at once as a second name of the old file (the old file stays under
// its own name until the new one replaces it); a name that already is a
// second name of the old file (left by a run that was killed) is taken as
// it is. Elsewhere the first free name is chosen and the old file is moved
// there later. The result 162 of the first try is a sharing violation.
BackupChoice ChooseBackup(Job& j) {
  const DriverState& state = State();
  for (int i = 0; i <= 9; ++i) {
    const std::string name =
        i == 0 ? state.ConfigDir + std::string(j.conv.BackupName)
               : state.ConfigDir + std::string(j.conv.BackupStem) + static_cast<char>('0' + i);
    const bool linkable = platform::FileLink(j.LivePath, name);
    const int result = linkable ? platform::IoResult() : -1;
    if (result == 0) {
      j.BackupPath = name;
      j.Linked = true;
      j.Undo.push_back(
          {UndoStep::Erase, name, {}, {}, false, "the original is also under the name " + name});
      return BackupChoice::Made;
    }
    if (i == 0 && result == kShareViolation) return BackupChoice::ShareViolation;
    const auto there = platform::FindFile(name, platform::attr::kAnyFile);
    const int found = platform::IoResult();
    if (found == 0 && there && there->id == j.Judged.Id) {
      j.BackupPath = name;
      j.Linked = j.Adopted = true;
      return BackupChoice::Made;
    }
    if (!linkable && found == 2) {
      j.BackupPath = name;
      return BackupChoice::Made;
    }
  }
  return BackupChoice::TooMany;
}

// CopyRecords(): reads the old file in blocks of whole records, converts
// each record into a zero-filled new record and writes the block; checks
// for a held interrupt before each block. The bytes read must be exactly
// the size that was judged.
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
  for (;;) {
    CheckInterrupt();
    const int64_t got =
        platform::FileRead(j.Old, oldBlock.data(), static_cast<int64_t>(oldBlock.size()));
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
  }
  if (read != j.Judged.Size) throw FileChanged{};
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
  j.New = platform::checked::FileCreateNew(j.TempPath);
  j.Undo.push_back({UndoStep::Erase,
                    j.TempPath,
                    {},
                    {},
                    false,
                    "the unfinished " + j.TempPath + " is left (the next run removes it)"});
  CopyRecords(j);
  platform::checked::FileCopyPermissions(j.LivePath, j.New);
  if (State().SyncToDisk) {
    platform::checked::FileSync(j.New);
  }
  platform::FileClose(j.New);
  j.New = platform::kNoFile;
  platform::IoCheck();
  platform::FileClose(j.Old);
  j.Old = platform::kNoFile;
  platform::IoCheck();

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
    platform::checked::FileRename(j.TempPath, j.ReadyPath);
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
  CloseQuietly(j.Old);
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
      case UndoStep::Replace:
        platform::FileReplace(step.a, step.b);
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

}  // namespace

std::span<const FileConversion* const> FileConversions() {
  return kConversions;
}

std::span<const FileConversion* const> BatchOrder() {
  return kBatchOrder;
}

void ConvertFile(const FileConversion& conversion) {
  DriverState& state = State();
  // A result left over from elsewhere would turn every operation into a no-op.
  platform::DropIoResult();

  Job j(conversion);
  j.SearchPath = state.ConfigDir + std::string(conversion.SearchName);
  j.TempPath = j.SearchPath + std::string(kTempSuffix);
  j.ReadyPath = j.SearchPath + std::string(kReadySuffix);
  j.Dir = platform::DirectoryOrDot(j.SearchPath);

  // One run at a time judges and converts the files of a directory; the
  // lock is given back before any box waits for a key.
  platform::DirLock lock;
  if (lock.Try(j.Dir) == platform::DirLock::Outcome::Busy) {
    const tui::ColorScheme& colors = tui::Colors();
    tui::StatusLine(kWaitingText, colors.Status, colors.StatusHigh);
    lock.Wait(j.Dir);
  }
  if (Recover(j)) state.FilesConverted = true;

  j.Judged = JudgeFile(conversion, state.ConfigDir);
  const Verdict& verdict = j.Judged;
  if (verdict.Kind != VerdictKind::NeedsConversion) {
    lock.Release();
    ShowReport(verdict.Kind == VerdictKind::NotFound         ? kNotFoundBox
               : verdict.Kind == VerdictKind::AlreadyUpdated ? kAlreadyUpdatedBox
                                                             : kCorruptBox,
               conversion);
    return;
  }
  const int64_t size = verdict.Size;
  j.LivePath = platform::DirectoryPart(j.SearchPath) + verdict.OnDiskName;

  // The old file is only read. It must be the file that was judged, and
  // no other process may have it open.
  j.Old = platform::FileOpen(j.LivePath, platform::OpenMode::Read);
  CheckUntouched(j.LivePath);
  int64_t openedSize = 0;
  const platform::FileId opened = platform::FileIdentity(j.Old, openedSize);
  bool held = platform::IoResult() != 0 || opened != verdict.Id || openedSize != size;
  if (!held) {
    held = platform::FileHeldElsewhere(j.Old);
    platform::DropIoResult();
  }
  if (held) {
    CloseQuietly(j.Old);
    lock.Release();
    ShowReport(kShareViolationBox, conversion);
    return;
  }

  // From the first change on, a request to end the run is acted on only
  // once the file is converted or taken back.
  platform::HoldInterrupts();
  const BackupChoice choice = ChooseBackup(j);
  if (choice != BackupChoice::Made) {
    CloseQuietly(j.Old);
    platform::ReleaseInterrupts();
    lock.Release();
    if (const int sig = platform::PendingInterrupt())
      platform::EndByInterrupt(sig, "tolupd: interrupted; " + j.LivePath + " was left as it was");
    ShowReport(choice == BackupChoice::ShareViolation ? kShareViolationBox : kTooManyBackupsBox,
               conversion);
    return;
  }

  state.FilesConverted = true;
  const tui::ColorScheme& colors = tui::Colors();
  tui::StatusLine(conversion.StatusText, colors.Status, colors.StatusHigh);

  try {
    WriteAndSwap(j);
  } catch (const Interrupted& stop) {
    const std::string left = Undo(j);
    lock.Release();
    platform::EndByInterrupt(stop.Signal, "tolupd: interrupted; " + Outcome(j, left));
  } catch (const FileChanged&) {
    const std::string left = Undo(j);
    platform::ReleaseInterrupts();
    if (!left.empty())
      throw platform::IoFailure(kShareViolation, j.LivePath,
                                "the file changed while it was read; " + Outcome(j, left));
    lock.Release();
    if (const int sig = platform::PendingInterrupt())
      platform::EndByInterrupt(sig, "tolupd: interrupted; " + Outcome(j, left));
    ShowReport(kShareViolationBox, conversion);
    return;
  } catch (const platform::IoFailure& failure) {
    const std::string left = Undo(j);
    platform::ReleaseInterrupts();
    throw platform::IoFailure(failure.Code(), failure.File(), Outcome(j, left));
  } catch (...) {
    Undo(j);
    platform::ReleaseInterrupts();
    throw;
  }
  platform::ReleaseInterrupts();
  lock.Release();
  if (const int sig = platform::PendingInterrupt())
    platform::EndByInterrupt(sig, "tolupd: interrupted; " + j.SearchPath + " was converted");
  ShowReport(kCompletionBox, conversion);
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
