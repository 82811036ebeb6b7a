// The conversion of one configuration file: find it in ConfigDir, decide
// from its size whether it needs converting, move it to a free backup name
// and write a new file under its own name, record by record.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/catalog.h"
#include "platform/files.h"
#include "tui/msgbox.h"

namespace driver {

// FileConversion: everything that differs between the five files.
struct FileConversion {
  std::string_view SearchName;  // looked for, opened and recreated
  std::string_view ShownName;   // shown in the message boxes
  std::string_view BackupName;  // the first backup name tried
  std::string_view BackupStem;  // a digit 1 to 9 is appended for further tries
  uint32_t OldSize;             // record sizes in bytes
  uint32_t NewSize;
  std::string_view StatusText;               // on the status line while the file is converted
  formats::RecordConverter ConvertRecord;    // one zero-filled new record from one old record
  formats::RecordsConverter ConvertRecords;  // the same, a block of records at a time
  std::string_view MenuText;                 // the file's item in the conversion menu
  std::string_view HelpSubject;  // "Convert the " + subject + " configuration to 6.01 format"
};

// The five descriptors in the order of the interactive menu.
extern const FileConversion kMagicFilesConversion;
extern const FileConversion kHatchConversion;
extern const FileConversion kFileAreasConversion;
extern const FileConversion kGroupsConversion;
extern const FileConversion kNodesConversion;

// FileConversions(): the five descriptors, menu order.
std::span<const FileConversion* const> FileConversions();
// BatchOrder(): the five descriptors in the order of batch mode and of the
// dry run: hatch first, then as the menu.
std::span<const FileConversion* const> BatchOrder();

// ConvertFile(): converts ConfigDir + the descriptor's search name, or
// reports in a message box why it is left alone (not found, already
// updated, corrupt, share violation, too many backups, a directory that
// cannot be locked), with nothing changed. What stands in the way is found before the first change
// (see PlanConversion in verdict.h): a file held elsewhere, refused for reading or changed since it
// was judged gives "share violation"; one this user may not replace in its directory, or without a
// free backup name, "Too many backup files". After the first change, a step refused with access
// denied is taken back and shown as a share violation. Sets FilesConverted once a file is converted
// and kept. When any other step of the conversion fails, both files are closed, the partial new
// file is deleted and the backup is moved back to the name the file had on disk; then the IoFailure
// is raised again, so the run ends as an unhandled failure with the directory as it was before this
// file.
void ConvertFile(const FileConversion& conversion);

// ReportBoxes(): every box ConvertFile can show, built as it shows them
// with `path` as the file's path line (not run); ConversionStatusTexts():
// every text it puts on the status line. For the screen size check.
std::vector<tui::MessageBox> ReportBoxes(std::string_view path);
std::vector<std::string_view> ConversionStatusTexts();

// The line standard error gets, once, when a run waits for its directory's
// lock (which tells no more of the run that holds it).
inline constexpr std::string_view kLockWaitingLine =
    "tolupd: waiting: another run holds this directory's lock (tolupd.lck) and is converting "
    "files in it\n";
// LockRefusedWords(): why a file's turn was left as it was when the lock of
// its directory could not be taken (`lock` Refused).
std::string LockRefusedWords(const platform::DirLock& lock);

// The five conversion entries, each ConvertFile with its descriptor.
void ConvertMagicFiles();
void ConvertHatch();
void ConvertFileAreas();
void ConvertGroups();
void ConvertNodes();

}  // namespace driver
