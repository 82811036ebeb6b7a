// Taking a conversion back: each converted file is replaced by the backup
// that converts to exactly its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/convert.h"
#include "driver/verdict.h"

namespace driver {

// The backup that the conversion turns into a file's present bytes.
struct RestoreChoice {
  enum class Kind {
    None,       // no backup converts to the file
    One,        // `Backup` does (or several byte-identical ones, the first of them)
    Ambiguous,  // the backups in `Names` all do, but they differ from each other
    Unreadable  // `Names[0]` could not be read (I/O result `Code`)
  };
  Kind Outcome = Kind::None;
  std::string Backup;               // One: the backup's last name as found on disk
  uint8_t BackupAttr = 0;           // One: its attributes as found
  platform::EntryLook BackupEntry;  // One: the backup's entry as judged (a link as the link)
  std::vector<std::string> Names;   // Ambiguous, Unreadable: last names as found
  int Code = 0;
  bool AnyBackup = false;  // an ordinary file stands under one of the ten backup names
  // Entries under backup names refused whatever the outcome, each with why
  // ("hatch.ba1 is not a backup of this conversion (owned by user 12346)").
  std::vector<std::string> Foreign;
};

// FindRestoringBackup(): for a file judged already updated (`live`, found
// as configDir + the search name), the backup among the ten backup names
// (found as the conversion finds names) that the conversion would convert
// to exactly the file's bytes: a backup the conversion would convert (its
// size a multiple of the old record size and not of the new one) with as
// many records as the file, read and converted block by block and compared
// with the file as it goes. Several such backups count as one when their
// bytes are the same. A backup is what a conversion leaves: an entry (a
// symbolic link judged as the link itself, never followed before that)
// owned by the owner of the file the live name leads to, by the user this
// process acts as, or by the super-user; any other is refused in
// `Foreign`, unopened, and
// never stops a true backup from being chosen. A file candidate is read
// only through a descriptor that is the entry judged, a link only while it
// stays the link judged. Only reads; leaves no I/O result behind.
RestoreChoice FindRestoringBackup(const FileConversion& conversion, std::string_view configDir,
                                  const Verdict& live);

// What became of one file.
struct UndoOutcome {
  std::string Line;                // the line for standard output, without its line end
  bool Refused = false;            // the file was left as it was for a reason the operator must see
  std::vector<std::string> Notes;  // lines said after it: entries refused as backups
  // For a program (--json): the outcome as a fixed word ("restored",
  // "would-restore", "not-found", "old-layout", "corrupt", "nothing-to-undo";
  // empty for a refusal: "refused"), the file's name as found, the backup
  // chosen and, for a refusal, why.
  std::string_view Word;
  std::string Name;
  std::string Backup;
  std::string Reason;
};

// UndoFile(): takes the conversion of one file back. Under the directory's
// conversion lock (waited for, as a conversion waits) the file is judged
// afresh; one already updated gets the backup FindRestoringBackup() chooses
// put back under its name in one rename over it, which keeps the backup's
// own file (its modes, owner, times and attributes) and frees the backup
// name; the directory is then flushed. The file's present bytes are not
// kept: converting the restored file makes them again. Anything that stops
// it (no such backup, several that differ, a file open elsewhere, a failed
// rename, a directory whose lock cannot be taken) leaves the file as it was
// and says so. Just before the rename the backup name must still hold the
// entry judged; the rename itself is by name, so a process that may
// replace entries of the directory can still swap the name in the instant
// between (where it may do that, it may replace the live file itself). With
// dryRun nothing is locked or changed, and the line says what would be done.
UndoOutcome UndoFile(const FileConversion& conversion, std::string_view configDir, bool dryRun);

// RunUndo(): for each of the five files in configDir (a ConfigDir: empty or
// ending with a separator), puts back the backup that the conversion would
// turn into exactly the present file, and prints one line per file on
// standard output (followed by its notes), in the batch order, each as
// soon as its file is done; with dryRun it only says what it would do;
// with json one JSON object per file instead (the notes in its "notes"
// member). Returns the exit status: 0 when every file was restored or had
// nothing to undo, 1 when a file was refused, none of the five is there
// (or standard output could not be written).
int RunUndo(std::string_view configDir, bool dryRun, bool json = false);

}  // namespace driver
