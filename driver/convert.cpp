#include "driver/convert.h"

#include <algorithm>
#include <array>
#include <vector>

#include "driver/state.h"
#include "formats/farea.h"
#include "formats/group.h"
#include "formats/hatch.h"
#include "formats/mgicfile.h"
#include "formats/node.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/iores.h"
#include "platform/keys.h"
#include "platform/recfile.h"
#include "tui/charset.h"
#include "tui/msgbox.h"
#include "tui/settings.h"
#include "tui/statusline.h"

namespace driver {

const FileConversion kMagicFilesConversion = {"MGICFILE.TVN",
                                              "MGICFILE.TVN",
                                              "MGICFILE.BAK",
                                              "MGICFILE.BA",
                                              formats::kMgicFileOldSize,
                                              formats::kMgicFileNewSize,
                                              "Converting MGICFILE.TVN, please wait",
                                              formats::ConvertMgicFileRecord};
const FileConversion kHatchConversion = {"hatch.tvn",
                                         "HATCH.TVN",
                                         "hatch.bak",
                                         "hatch.ba",
                                         formats::kHatchOldSize,
                                         formats::kHatchNewSize,
                                         "Converting HATCH.TVN, please wait",
                                         formats::ConvertHatchRecord};
const FileConversion kFileAreasConversion = {"fareas.tvn",
                                             "fareas.tvn",
                                             "fareas.bak",
                                             "fareas.ba",
                                             formats::kFAreaOldSize,
                                             formats::kFAreaNewSize,
                                             "Converting fareas.tvn, please wait",
                                             formats::ConvertFAreaRecord};
const FileConversion kGroupsConversion = {"grpfile.tvn",
                                          "grpfile.tvn",
                                          "grpfile.bak",
                                          "grpfile.ba",
                                          formats::kGroupOldSize,
                                          formats::kGroupNewSize,
                                          "Converting grpfile.tvn, please wait",
                                          formats::ConvertGroupRecord};
const FileConversion kNodesConversion = {"nodefile.tvn",
                                         "nodefile.tvn",
                                         "nodefile.bak",
                                         "nodefile.ba",
                                         formats::kNodeOldSize,
                                         formats::kNodeNewSize,
                                         "Converting nodefile.tvn, please wait",
                                         formats::ConvertNodeRecord};

namespace {

constexpr std::array<const FileConversion*, 5> kConversions = {
    &kMagicFilesConversion, &kHatchConversion, &kFileAreasConversion, &kGroupsConversion,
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
constexpr int kShareViolation = 162;

// ShowReport(): runs one report box; its answer is not used.
void ShowReport(const ReportBox& report, const FileConversion& conversion) {
  tui::MessageBox box;
  tui::CharSet keys = tui::MakeCharSet({keys::kEnter, keys::kEsc});
  if (report.ClosesOnC) keys.set('C');
  tui::BoxInit(box, keys);
  const std::string path =
      platform::NameForDisplay(State().ConfigDir + std::string(conversion.ShownName));
  for (int i = 0; i < report.LineCount; ++i)
    tui::BoxAddLine(box, i == report.PathAt ? std::string_view(path) : report.Lines[i]);
  tui::BoxAddButton(box, report.Button);
  tui::BoxRun(box);
  tui::BoxDone(box);
}

// The directory part of a name (up to and including its last separator or
// drive colon), "" when it has none.
std::string DirPart(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

// The directory that holds a file, for SyncDirectory ("." when the name has
// no directory part).
std::string DirToSync(std::string_view name) {
  const std::string dir = DirPart(name);
  return dir.empty() ? std::string(".") : dir;
}

// The files of one conversion in progress, and how to undo it.
struct Conversion {
  platform::RecordFile Old;
  platform::RecordFile New;
  bool Created = false;    // the new file exists under the search name
  std::string SearchPath;  // where the new file is written
  std::string BackupPath;  // where the old file now is
  std::string OnDiskPath;  // the name the old file had before the rename
};

// Undo(): after a failure: closes both files, deletes the new file and moves
// the backup back to its first name. Every result is taken and dropped, so
// a pending failure cannot stop the next step.
void Undo(Conversion& c) {
  platform::IoResult();
  if (platform::RecIsOpen(c.Old)) {
    platform::RecClose(c.Old);
    platform::IoResult();
  }
  if (platform::RecIsOpen(c.New)) {
    platform::RecClose(c.New);
    platform::IoResult();
  }
  if (c.Created) {
    platform::FileErase(c.SearchPath);
    platform::IoResult();
  }
  platform::FileRename(c.BackupPath, c.OnDiskPath);
  platform::IoResult();
  platform::SyncDirectory(DirToSync(c.OnDiskPath));
  platform::IoResult();
}

// CopyRecords(): the backup is read record by record and each record is
// converted into the new file, which is flushed to the disk before it is
// closed; then the directory entries (backup and new file) are made
// durable. Every failure raises IoFailure.
void CopyRecords(Conversion& c, const FileConversion& conversion) {
  platform::RecReset(c.Old, c.BackupPath, conversion.OldSize);
  platform::IoCheck();
  // The new file takes the file's own name exactly as written; it is
  // created, never truncated, so a case variant of the name standing beside
  // it (HATCH.TVN and Hatch.tvn) can never be emptied.
  platform::RecRewriteNew(c.New, c.SearchPath, conversion.NewSize);
  platform::IoCheck();
  c.Created = true;

  std::vector<uint8_t> oldRec(conversion.OldSize);
  std::vector<uint8_t> newRec(conversion.NewSize);
  bool got = platform::RecRead(c.Old, oldRec.data());
  platform::IoCheck();
  while (got) {
    std::fill(newRec.begin(), newRec.end(), uint8_t{0});
    conversion.ConvertRecord(oldRec.data(), newRec.data());
    platform::RecWrite(c.New, newRec.data());
    platform::IoCheck();
    got = platform::RecRead(c.Old, oldRec.data());
    platform::IoCheck();
  }
  platform::RecClose(c.Old);
  platform::IoCheck();
  const bool sync = State().SyncToDisk;
  if (sync) {
    platform::FileSync(c.New.handle);
    platform::IoCheck();
  }
  platform::RecClose(c.New);
  platform::IoCheck();
  if (sync) {
    platform::SyncDirectory(DirToSync(c.SearchPath));
    platform::IoCheck();
  }
}

}  // namespace

std::span<const FileConversion* const> FileConversions() {
  return kConversions;
}

void ConvertFile(const FileConversion& conversion) {
  DriverState& state = State();
  // A result left over from elsewhere would turn every operation into a no-op.
  platform::IoResult();

  Conversion c;
  c.SearchPath = state.ConfigDir + std::string(conversion.SearchName);
  const auto found = platform::FindFile(c.SearchPath, platform::attr::kArchive);
  if (platform::IoResult() != 0 || !found) {
    ShowReport(kNotFoundBox, conversion);
    return;
  }
  // The whole size is used, so files of 2 GiB and more are judged by what
  // they really hold.
  const int64_t size = found->size;
  if (size % conversion.NewSize == 0) {
    ShowReport(kAlreadyUpdatedBox, conversion);
    return;
  }
  if (size % conversion.OldSize != 0) {
    ShowReport(kCorruptBox, conversion);
    return;
  }

  c.OnDiskPath = DirPart(c.SearchPath) + found->name;
  c.BackupPath = state.ConfigDir + std::string(conversion.BackupName);
  platform::FileRename(c.SearchPath, c.BackupPath);
  int result = platform::IoResult();
  if (result == kShareViolation) {
    ShowReport(kShareViolationBox, conversion);
    return;
  }
  for (char digit = '1'; result != 0 && digit <= '9'; ++digit) {
    c.BackupPath = state.ConfigDir + std::string(conversion.BackupStem) + digit;
    platform::FileRename(c.SearchPath, c.BackupPath);
    result = platform::IoResult();
  }
  if (result != 0) {
    ShowReport(kTooManyBackupsBox, conversion);
    return;
  }

  state.FilesConverted = true;
  const tui::ColorScheme& colors = tui::Colors();
  tui::StatusLine(conversion.StatusText, colors.Status, colors.StatusHigh);

  try {
    CopyRecords(c, conversion);
  } catch (...) {
    Undo(c);
    throw;
  }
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

}  // namespace driver
