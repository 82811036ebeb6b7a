#include "driver/verdict.h"

#include "base/paths.h"
#include "base/run_errors.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace driver {

namespace {

using platform::run_error::kAccessDenied;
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
  // The new size is tested first, so it wins when both fit. With an old size of 100 and a new one
  // of 120, 600 bytes is already updated, 300 needs conversion and 250 is corrupt.
  if (v.Size % conversion.NewSize == 0)
    v.Kind = VerdictKind::AlreadyUpdated;
  else if (v.Size % conversion.OldSize != 0)
    v.Kind = VerdictKind::Corrupt;
  return v;
}

namespace {

// What stands under a backup name: nothing, something else, or the file
// `live` itself under a second name.
enum class NameHolds { Nothing, Other, Live };

NameHolds WhatHolds(std::string_view configDir, std::string_view name,
                    const platform::FileId& live) {
  platform::DropIoResult();
  const std::string path = std::string(configDir) + std::string(name);
  // The entry itself, links not followed: only a regular file that is the
  // very file `live` (a second name of it) is the original; a symbolic
  // link, even one to the live file, a FIFO, a directory or another file
  // holds the name.
  const auto found = platform::FindEntry(path);
  const int result = platform::IoResult();
  if (found) {
    constexpr uint8_t kNotRegular = platform::attr::kDirectory | platform::attr::kSysFile;
    const bool regular = (found->attr & kNotRegular) == 0;
    return regular && live != platform::FileId{} && found->id == live ? NameHolds::Live
                                                                      : NameHolds::Other;
  }
  return result == kFileNotFound || result == kPathNotFound ? NameHolds::Nothing : NameHolds::Other;
}

}  // namespace

bool BackupNameTaken(std::string_view configDir, std::string_view name,
                     const platform::FileId& live) {
  return WhatHolds(configDir, name, live) == NameHolds::Other;
}

std::string BackupNameAt(const FileConversion& conversion, int i) {
  // One digit is enough only while i stays below kBackupNames: 3 gives the stem followed by "3".
  return i == 0 ? std::string(conversion.BackupName)
                : std::string(conversion.BackupStem) + static_cast<char>('0' + i);
}

std::optional<BackupName> FirstFreeBackupName(const FileConversion& conversion,
                                              std::string_view configDir,
                                              const platform::FileId& live, int from) {
  for (int i = from; i < kBackupNames; ++i) {
    std::string name = BackupNameAt(conversion, i);
    const NameHolds holds = WhatHolds(configDir, name, live);
    if (holds != NameHolds::Other) return BackupName{i, std::move(name), holds == NameHolds::Live};
  }
  return std::nullopt;
}

ReadHandle& ReadHandle::operator=(ReadHandle&& o) noexcept {
  // Without this test a self-move would close the handle and lose it.
  if (this != &o) {
    Close();
    h_ = o.h_;
    o.h_ = platform::kNoFile;
  }
  return *this;
}

void ReadHandle::Close() {
  // Closing twice is harmless, which lets the destructor run after an explicit Close().
  if (h_ == platform::kNoFile) return;
  platform::DropIoResult();
  platform::FileClose(h_);
  platform::DropIoResult();
  h_ = platform::kNoFile;
}

Plan PlanConversion(const FileConversion& conversion, std::string_view configDir) {
  Plan plan;
  plan.Judged = JudgeFile(conversion, configDir);
  // Stop and Failure are still clear here and Backup is empty, so a caller must look at
  // Judged.Kind first.
  if (plan.Judged.Kind != VerdictKind::NeedsConversion) return plan;
  const Verdict& v = plan.Judged;
  plan.LivePath =
      platform::DirectoryPart(std::string(configDir) + std::string(conversion.SearchName)) +
      v.OnDiskName;
  // Both helpers move the plan out, so their result must be returned at once and `plan` not used
  // again.
  auto stop = [&plan](Obstacle why) {
    plan.Old.Close();
    plan.Stop = why;
    return std::move(plan);
  };
  auto fail = [&plan](int code) {
    plan.Old.Close();
    plan.Failure = code;
    plan.FailedFile = platform::IoResultFile();
    return std::move(plan);
  };

  // The old file is only read. A refusal (access denied; on Windows also a
  // sharing violation) is an obstacle; a file gone since it was judged is
  // not the file judged.
  plan.Old = ReadHandle(platform::FileOpenToReplace(plan.LivePath));
  if (const int opened = platform::IoResult(); opened != 0) {
    if (opened == kAccessDenied) return stop(Obstacle::Unreadable);
    if (opened == kFileNotFound || opened == kPathNotFound) return stop(Obstacle::Changed);
    return fail(opened);
  }
  // It must be the file whose size was judged, unwritten since, and no
  // other process may have it open.
  int64_t size = 0;
  plan.Opened = platform::FileIdentity(plan.Old.Get(), size);
  // The write time is compared on its own, so that a rewrite which kept the size is noticed too.
  if (platform::IoResult() != 0 || plan.Opened != v.Id || plan.Opened.written != v.Id.written ||
      size != v.Size)
    return stop(Obstacle::Changed);
  const bool held = platform::FileHeldElsewhere(plan.Old.Get());
  platform::DropIoResult();
  if (held) return stop(Obstacle::Held);

  platform::FileCheckReplace(plan.LivePath);
  if (const int may = platform::IoResult(); may != 0)
    return may == kAccessDenied ? stop(Obstacle::MayNotReplace) : fail(may);

  // Passing the file's identity lets a backup name that already is this file be adopted instead of
  // skipped.
  plan.Backup = FirstFreeBackupName(conversion, configDir, v.Id);
  if (!plan.Backup) return stop(Obstacle::NoFreeName);
  return plan;
}

}  // namespace driver
