#include "driver/verdict.h"

#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/run_errors.h"

namespace driver {

namespace {

// The results of a search that mean "no entry of that name".
using platform::run_error::kFileNotFound;
using platform::run_error::kPathNotFound;

}  // namespace

Verdict JudgeFile(const FileConversion& conversion, std::string_view configDir) {
  // A result left over from elsewhere would turn the search into a no-op.
  platform::DropIoResult();
  const std::string path = std::string(configDir) + std::string(conversion.SearchName);
  const auto found = platform::FindFile(path, platform::attr::kArchive);
  if (platform::IoResult() != 0 || !found) return Verdict{VerdictKind::NotFound, 0, {}, {}, 0};
  Verdict v{VerdictKind::NeedsConversion, found->size, found->name, found->id, found->attr};
  if (v.Size % conversion.NewSize == 0)
    v.Kind = VerdictKind::AlreadyUpdated;
  else if (v.Size % conversion.OldSize != 0)
    v.Kind = VerdictKind::Corrupt;
  return v;
}

bool BackupNameTaken(std::string_view configDir, std::string_view name,
                     const platform::FileId& live) {
  platform::DropIoResult();
  const std::string path = std::string(configDir) + std::string(name);
  const auto found = platform::FindFile(path, platform::attr::kAnyFile);
  const int result = platform::IoResult();
  if (found) return live == platform::FileId{} || found->id != live;
  return result != kFileNotFound && result != kPathNotFound;
}

std::string BackupNameAt(const FileConversion& conversion, int i) {
  return i == 0 ? std::string(conversion.BackupName)
                : std::string(conversion.BackupStem) + static_cast<char>('0' + i);
}

std::optional<std::string> FirstFreeBackupName(const FileConversion& conversion,
                                               std::string_view configDir,
                                               const platform::FileId& live) {
  for (int i = 0; i < kBackupNames; ++i) {
    std::string name = BackupNameAt(conversion, i);
    if (!BackupNameTaken(configDir, name, live)) return name;
  }
  return std::nullopt;
}

}  // namespace driver
