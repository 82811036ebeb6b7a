// The read-only part of a file's conversion: what the conversion would
// decide for a file, what stands in its way and the backup name it would
// use, without changing anything on the disk. The conversion, the dry run
// and the record dump all take these answers from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/convert.h"
#include "platform/files.h"

namespace driver {

enum class VerdictKind { NotFound, AlreadyUpdated, Corrupt, NeedsConversion };

struct Verdict {
  VerdictKind Kind = VerdictKind::NotFound;
  int64_t Size = 0;        // the file's size in bytes (0 when not found)
  std::string OnDiskName;  // the last name component as found on disk
  platform::FileId Id;     // which file it is, and when it was last written
  uint8_t Attr = 0;        // its attributes as found (platform::attr::k*)
};

// JudgeFile(): the search for configDir + the search name (ordinary files
// only: a directory, a hidden or a system file of that name is not found),
// then the size tests in the conversion's order: a multiple of the new
// record size (0 included) is already updated, else anything that is not a
// multiple of the old record size is corrupt. Changes nothing; leaves no
// I/O result behind.
Verdict JudgeFile(const FileConversion& conversion, std::string_view configDir);

// The ten backup names in the order they are tried: the backup name, then
// the backup stem with the digits 1 to 9.
inline constexpr int kBackupNames = 10;
std::string BackupNameAt(const FileConversion& conversion, int i);

// BackupNameTaken(): true when any entry stands under configDir + name, as
// the file layer finds names (without regard to case when the exact name is
// missing), judged without following links: a file, a directory, a hidden
// or a system file, a FIFO, a symbolic link (dangling or not, wherever it
// points). A search that fails for another reason than a missing entry
// counts as taken too. A regular file that is the file `live` itself (a
// second name of it, left by a run that was killed before it finished) is
// not taken: the conversion uses it.
bool BackupNameTaken(std::string_view configDir, std::string_view name,
                     const platform::FileId& live = {});

// BackupName: one of the ten backup names, as chosen for a file.
struct BackupName {
  int Index = 0;         // 0 for the backup name, 1 to 9 for the stem with that digit
  std::string Name;      // the last name component ("hatch.ba1")
  bool Adopted = false;  // it already is a second name of the file
};

// FirstFreeBackupName(): the first of the backup names from number `from`
// on (0 = the backup name) that is not taken for the file `live`. Nothing
// when all of them are taken.
std::optional<BackupName> FirstFreeBackupName(const FileConversion& conversion,
                                              std::string_view configDir,
                                              const platform::FileId& live = {}, int from = 0);

// What stands in the way of a conversion, found before anything changes,
// and the box the conversion shows for it.
enum class Obstacle {
  None,
  Held,           // another process has the file open ("share violation")
  Unreadable,     // opening it for reading is refused: access denied ("share violation")
  Changed,        // it is no longer the file that was judged ("share violation")
  MayNotReplace,  // this user may not replace it in its directory: the rights, the
                  // sticky bit, a read-only file system ("Too many backup files")
  NoFreeName,     // all ten backup names are taken ("Too many backup files")
};

// ReadHandle: the old file open for reading; closed (the result of the
// close dropped) when it goes.
class ReadHandle {
 public:
  ReadHandle() = default;
  explicit ReadHandle(platform::FileHandle h) : h_(h) {}
  ReadHandle(ReadHandle&& o) noexcept : h_(o.h_) { o.h_ = platform::kNoFile; }
  ReadHandle& operator=(ReadHandle&& o) noexcept;
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  ~ReadHandle() { Close(); }
  platform::FileHandle Get() const { return h_; }
  // Release(): the handle, no longer closed here.
  platform::FileHandle Release() {
    const platform::FileHandle h = h_;
    h_ = platform::kNoFile;
    return h;
  }
  void Close();

 private:
  platform::FileHandle h_ = platform::kNoFile;
};

// Plan: what the conversion of one file would do.
struct Plan {
  Verdict Judged;
  std::string LivePath;  // configDir + the name the file has on disk
  Obstacle Stop = Obstacle::None;
  // An unexpected failure (a disk error, say) before any change: its I/O
  // result and file; 0 when there was none. The run ends with it.
  int Failure = 0;
  std::string FailedFile;
  std::optional<BackupName> Backup;  // when the file can be converted
  ReadHandle Old;                    // the old file, open for reading, likewise
  platform::FileId Opened;           // the open file's identity and write time
};

// PlanConversion(): the one decision about a file, for the conversion and
// the dry run alike. Judges the file (JudgeFile); for a file that needs
// converting, opens it for reading (a refusal is Unreadable, a file gone
// since it was judged is Changed), checks that it still is the file judged
// (identity, size and write time: else Changed) and that no other process
// holds it (Held), that this user may replace it in its directory
// (MayNotReplace), and picks the backup name (NoFreeName when none is
// free). Changes nothing on the disk and takes no lock; leaves no I/O
// result behind. With Stop == None and no Failure, Backup is set and Old
// is open.
Plan PlanConversion(const FileConversion& conversion, std::string_view configDir);

}  // namespace driver
