// The read-only part of a file's conversion: what the conversion would
// decide for a file, and the backup name it would use, without changing
// anything on the disk.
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
  platform::FileId Id;     // which file it is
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
// missing): a file, a directory, a hidden or a system file. A search that
// fails for another reason than a missing entry counts as taken too. An
// entry that is the file `live` itself (a second name of it, left by a run
// that was killed before it finished) is not taken: the conversion uses it.
bool BackupNameTaken(std::string_view configDir, std::string_view name,
                     const platform::FileId& live = {});

// FirstFreeBackupName(): the backup name the conversion would use for the
// file `live`: the first of the backup name, then the backup stem with the
// digits 1 to 9, that is not taken. Empty when all ten are taken ("no free
// backup name").
std::optional<std::string> FirstFreeBackupName(const FileConversion& conversion,
                                               std::string_view configDir,
                                               const platform::FileId& live = {});

}  // namespace driver
