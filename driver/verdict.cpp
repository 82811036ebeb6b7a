#include "driver/verdict.h"

#include "platform/files.h"
#include "platform/iores.h"

namespace driver {

namespace {

// The results of a search that mean "no entry of that name".
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;

}  // namespace

Verdict JudgeFile(const FileConversion& conversion, std::string_view configDir) {
  // A result left over from elsewhere would turn the search into a no-op.
  platform::IoResult();
  const std::string path = std::string(configDir) + std::string(conversion.SearchName);
  const auto found = platform::FindFile(path, platform::attr::kArchive);
  if (platform::IoResult() != 0 || !found) return Verdict{VerdictKind::NotFound, 0, {}};
  Verdict v{VerdictKind::NeedsConversion, found->size, found->name};
  if (v.Size % conversion.NewSize == 0)
    v.Kind = VerdictKind::AlreadyUpdated;
  else if (v.Size % conversion.OldSize != 0)
    v.Kind = VerdictKind::Corrupt;
  return v;
}

bool BackupNameTaken(std::string_view configDir, std::string_view name) {
  platform::IoResult();
  const std::string path = std::string(configDir) + std::string(name);
  const bool found = platform::FindFile(path, platform::attr::kAnyFile).has_value();
  const int result = platform::IoResult();
  return found || (result != kFileNotFound && result != kPathNotFound);
}

std::optional<std::string> FirstFreeBackupName(const FileConversion& conversion,
                                               std::string_view configDir) {
  std::string name(conversion.BackupName);
  if (!BackupNameTaken(configDir, name)) return name;
  for (char digit = '1'; digit <= '9'; ++digit) {
    name = std::string(conversion.BackupStem) + digit;
    if (!BackupNameTaken(configDir, name)) return name;
  }
  return std::nullopt;
}

}  // namespace driver
