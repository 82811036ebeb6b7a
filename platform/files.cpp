// The portable front of the file layer: the I/O result convention around
// every operation, the fault injection, the operation count and the table of
// open handles. The operating system is reached through fs_backend.h.
#include "platform/files.h"
#include "base/run_errors.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/fs_backend.h"
#include "platform/io_result.h"

namespace platform {

namespace {

struct FrontState {
  uint64_t count = 0;
  std::vector<uint64_t> failAt;  // operation numbers that fail (injected)
  int injectCode = 0;
  uint64_t crashAt = 0;  // the operation that ends the process; 0 = none
  uint64_t actionAt = 0;
  void (*action)() = nullptr;
  void (*beforeFlush)() = nullptr;  // runs before every flush reaches the system
  bool linksAvailable = true;
  std::vector<std::string> tags;  // the next tags UnforeseenTag() gives (test hook)
  bool recording = false;
  std::vector<FileOperation> log;
  bool initialised = false;
  // Handles this layer opened, with the name they were opened under (for the
  // I/O result's file name). Other numbers are refused, so a stale handle
  // can never reach a file opened later under the same number.
  std::unordered_map<FileHandle, std::string> open;
};

FrontState& State() {
  static FrontState state;
  return state;
}

enum class Start { Skip, Injected, Go };

// Counted(): counts one operation; true when an injected failure is due
// for it. An injected crash ends the process here.
bool Counted(std::string_view file = {}, const char* op = __builtin_FUNCTION()) {
  FrontState& s = State();
  const uint64_t n = ++s.count;
  if (s.recording) s.log.push_back(FileOperation{op, std::string(file)});
  if (s.crashAt == n) backend::Crash();
  if (s.actionAt == n && s.action) s.action();
  const auto it = std::find(s.failAt.begin(), s.failAt.end(), n);
  if (it == s.failAt.end()) return false;
  s.failAt.erase(it);
  return true;
}

// Begin(): the common start of every operation. Nothing happens while a
// result is pending; otherwise the operation is counted and an injected
// failure fires when its turn has come (its result is then left here).
Start Begin(std::string_view file, const char* op = __builtin_FUNCTION()) {
  if (IoPending()) return Start::Skip;
  FrontState& s = State();
  if (!s.initialised) {
    s.initialised = true;
    backend::Init();
  }
  if (Counted(file, op)) {
    SetIoResult(s.injectCode, file);
    return Start::Injected;
  }
  return Start::Go;
}

// Finish(): leaves the backend's result; true on success.
bool Finish(int code, std::string_view file) {
  SetIoResult(code, file);
  return code == 0;
}

const std::string* NameOf(FileHandle h) {
  const auto& open = State().open;
  const auto it = open.find(h);
  return it == open.end() ? nullptr : &it->second;
}

// StartOnHandle(): Begin() for an operation on an open handle; an unknown
// handle is 6 ("Invalid file handle").
const std::string* StartOnHandle(FileHandle h, const char* op = __builtin_FUNCTION()) {
  const std::string* name = NameOf(h);
  if (Begin(name ? *name : std::string_view(), op) != Start::Go) return nullptr;
  if (!name) SetIoResult(run_error::kInvalidHandle);
  return name;
}

FileHandle OpenWith(std::string_view name, const backend::OpenFlags& flags,
                    const char* op = __builtin_FUNCTION()) {
  if (Begin(name, op) != Start::Go) return kNoFile;
  FileHandle h = kNoFile;
  const std::string native =
      flags.exclusive ? backend::NativeNameForNew(name) : backend::NativeName(name);
  if (!Finish(backend::Open(native, flags, h), name)) return kNoFile;
  State().open[h] = std::string(name);
  return h;
}

}  // namespace

std::string NativePath(std::string_view name) {
  return backend::NativeName(name);
}

FileHandle FileOpen(std::string_view name, OpenMode mode) {
  backend::OpenFlags flags;
  flags.read = mode != OpenMode::Write;
  flags.write = mode != OpenMode::Read;
  return OpenWith(name, flags);
}

FileHandle FileOpenToReplace(std::string_view name) {
  backend::OpenFlags flags;
  flags.read = true;
  flags.shareDelete = true;
  return OpenWith(name, flags);
}

FileHandle FileOpenAppend(std::string_view name) {
  backend::OpenFlags flags;
  flags.write = true;
  flags.append = true;
  return OpenWith(name, flags);
}

FileHandle FileCreate(std::string_view name) {
  backend::OpenFlags flags;
  flags.read = flags.write = flags.create = flags.truncate = true;
  return OpenWith(name, flags);
}

FileHandle FileCreateNew(std::string_view name) {
  backend::OpenFlags flags;
  flags.read = flags.write = flags.create = flags.exclusive = true;
  return OpenWith(name, flags);
}

int64_t FileRead(FileHandle h, void* buf, int64_t size) {
  const std::string* name = StartOnHandle(h);
  if (!name) return 0;
  if (size < 0 || (size > 0 && buf == nullptr)) {
    SetIoResult(run_error::kInvalidAccessCode, *name);
    return 0;
  }
  int64_t got = 0;
  if (!Finish(backend::Read(h, buf, size, got), *name)) return 0;
  return got;
}

void FileWrite(FileHandle h, const void* buf, int64_t size) {
  const std::string* name = StartOnHandle(h);
  if (!name) return;
  if (size < 0 || (size > 0 && buf == nullptr)) {
    SetIoResult(run_error::kInvalidAccessCode, *name);
    return;
  }
  Finish(backend::Write(h, buf, size), *name);
}

void FileSeek(FileHandle h, int64_t pos) {
  const std::string* name = StartOnHandle(h);
  if (!name) return;
  Finish(pos < 0 ? 12 : backend::Seek(h, pos), *name);
}

int64_t FilePos(FileHandle h) {
  const std::string* name = StartOnHandle(h);
  if (!name) return 0;
  int64_t pos = 0;
  return Finish(backend::Tell(h, pos), *name) ? pos : 0;
}

int64_t FileSize(FileHandle h) {
  const std::string* name = StartOnHandle(h);
  if (!name) return 0;
  int64_t size = 0;
  return Finish(backend::Size(h, size), *name) ? size : 0;
}

void FileSync(FileHandle h) {
  const std::string* name = StartOnHandle(h);
  if (!name) return;
  if (State().beforeFlush) State().beforeFlush();
  Finish(backend::Sync(h), *name);
}

void FileClose(FileHandle h) {
  const std::string* name = NameOf(h);
  const Start start = Begin(name ? *name : std::string_view());
  if (start == Start::Skip) return;
  if (!name) {
    if (start == Start::Go) SetIoResult(run_error::kInvalidHandle);
    return;
  }
  // The handle is released in every case, also when the close (or an
  // injected failure) reports an error: a failed close cannot be repeated.
  const std::string file = *name;
  State().open.erase(h);
  const int code = backend::Close(h);
  if (start == Start::Go) SetIoResult(code, file);
}

void FileErase(std::string_view name) {
  if (Begin(name) != Start::Go) return;
  Finish(backend::Erase(backend::NativeName(name)), name);
}

void FileRename(std::string_view from, std::string_view to) {
  if (Begin(from) != Start::Go) return;
  Finish(backend::Rename(backend::NativeName(from), backend::NativeName(to)), from);
}

void FileRenameNew(std::string_view from, std::string_view to) {
  if (Begin(from) != Start::Go) return;
  Finish(backend::Rename(backend::NativeName(from), backend::NativeNameForNew(to)), from);
}

void FileReplace(std::string_view from, std::string_view to) {
  if (Begin(from) != Start::Go) return;
  Finish(backend::Replace(backend::NativeName(from), backend::NativeName(to)), from);
}

namespace {

bool EndsWithSeparator(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\' || name.back() == ':');
}

}  // namespace

std::optional<FoundFile> FindFile(std::string_view name, uint8_t mask) {
  if (Begin(name) != Start::Go) return std::nullopt;
  const std::string native = backend::NativeName(name);
  backend::EntryInfo info;
  if (EndsWithSeparator(name) || name.empty()) {
    // No entry has an empty name: 18 when the directory exists, else 3.
    const int code = backend::Stat(native.empty() ? std::string(".") : native, info);
    if (code == 0 && (info.attr & attr::kDirectory))
      SetIoResult(run_error::kNoMoreFiles, name);
    else
      SetIoResult(code == 0 || code == run_error::kFileNotFound ? run_error::kPathNotFound : code,
                  name);
    return std::nullopt;
  }
  if (!Finish(backend::Stat(native, info), name)) return std::nullopt;
  // The PC rule: an entry marked hidden, system, volume or directory is
  // found only when the mask asks for each of those marks.
  constexpr uint8_t kSpecial = attr::kHidden | attr::kSysFile | attr::kVolumeId | attr::kDirectory;
  if ((info.attr & kSpecial & ~mask) != 0) {
    SetIoResult(run_error::kFileNotFound, name);
    return std::nullopt;
  }
  return FoundFile{info.name, info.id, info.size, info.attr};
}

std::optional<FoundFile> FindEntry(std::string_view name) {
  if (Begin(name) != Start::Go) return std::nullopt;
  backend::EntryInfo info;
  if (EndsWithSeparator(name) || name.empty()) {
    SetIoResult(run_error::kFileNotFound, name);
    return std::nullopt;
  }
  if (!Finish(backend::StatEntry(backend::NativeName(name), info), name)) return std::nullopt;
  return FoundFile{info.name, info.id, info.size, info.attr};
}

std::vector<std::string> FindOwnFiles(std::string_view prefix, size_t length) {
  if (Begin(prefix) != Start::Go) return {};
  const std::string native = backend::NativeNameForNew(prefix);
  std::vector<std::string> names;
  if (!Finish(backend::OwnFiles(native, length, names), prefix)) return {};
  // The names found, in the program's form: the directory part as given.
  const size_t cut = prefix.find_last_of("/\\:");
  const std::string_view dir =
      cut == std::string_view::npos ? std::string_view() : prefix.substr(0, cut + 1);
  for (std::string& n : names) n.insert(0, dir);
  return names;
}

std::string UnforeseenTag() {
  FrontState& s = State();
  if (!s.tags.empty()) {
    std::string tag = std::move(s.tags.front());
    s.tags.erase(s.tags.begin());
    return tag;
  }
  uint8_t bytes[8] = {};
  if (backend::RandomBytes(bytes, sizeof bytes) != 0) {
    // No such source: an address of this process and the operation count
    // still make a name, and the exclusive creation lets no clash do harm.
    const uint64_t mix = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&bytes)) ^
                         (s.count * 0x9E3779B97F4A7C15u);
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] ^= static_cast<uint8_t>(mix >> (8 * i));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag;
  for (const uint8_t b : bytes) {
    tag += kHex[b >> 4];
    tag += kHex[b & 15];
  }
  return tag;
}

uint8_t GetFileAttr(std::string_view name) {
  if (Begin(name) != Start::Go) return 0;
  backend::EntryInfo info;
  return Finish(backend::Stat(backend::NativeName(name), info), name) ? info.attr : 0;
}

void SetFileAttr(std::string_view name, uint8_t attributes) {
  if (Begin(name) != Start::Go) return;
  Finish(backend::SetAttr(backend::NativeName(name), attributes), name);
}

void MakeDir(std::string_view name) {
  if (Begin(name) != Start::Go) return;
  Finish(backend::MakeDir(backend::NativeName(name)), name);
}

std::string GetCurrentDir() {
  // Outside the result convention (see files.h): counted and injectable,
  // but it neither waits for nor leaves a result.
  if (Counted()) return {};
  std::string dir;
  return backend::CurrentDir(dir) == 0 ? dir : std::string();
}

void ChangeDir(std::string_view name) {
  if (Begin(name) != Start::Go) return;
  Finish(backend::ChangeDir(backend::NativeName(name)), name);
}

int64_t DiskFree(std::string_view name) {
  if (Counted()) return -1;
  std::string native = backend::NativeName(name);
  // Appended, not assigned: GCC 12 reports a false overlap in the
  // assignment of a literal once this is inlined.
  if (native.empty()) native.push_back('.');
  int64_t bytes = -1;
  return backend::DiskFree(native, bytes) == 0 ? bytes : -1;
}

void SyncDirectory(std::string_view name) {
  if (Begin(name) != Start::Go) return;
  // A directory is synced itself; for any other name the directory that
  // holds it (native names use "/" on POSIX and "\\" on Windows).
  std::string native = backend::NativeName(name);
  backend::EntryInfo info;
  if (native.empty() || backend::Stat(native, info) != 0 || !(info.attr & attr::kDirectory)) {
    const size_t cut = native.find_last_of("/\\");
    native = cut == std::string::npos ? std::string(".") : native.substr(0, cut + 1);
  }
  Finish(backend::SyncDir(native), name);
}

bool FileLink(std::string_view from, std::string_view to) {
  if (Begin(from) != Start::Go) return true;
  if (!State().linksAvailable) return false;
  const int code = backend::Link(backend::NativeName(from), backend::NativeName(to));
  if (code == backend::kLinkUnsupported) return false;
  Finish(code, from);
  return true;
}

FileId FileIdentity(FileHandle h, int64_t& size) {
  size = 0;
  const std::string* name = StartOnHandle(h);
  if (!name) return {};
  FileId id;
  if (!Finish(backend::Identity(h, id, size), *name)) return {};
  return id;
}

std::optional<EntryLook> LookAt(std::string_view name, bool follow, int* code) {
  EntryLook look;
  const int got = backend::Look(backend::NativeName(name), follow, look);
  if (code) *code = got;
  if (got != 0) return std::nullopt;
  return look;
}

std::optional<EntryLook> LookAtFile(FileHandle h) {
  EntryLook look;
  if (!NameOf(h) || backend::LookAtHandle(h, look) != 0) return std::nullopt;
  return look;
}

int64_t ProcessUser() {
  return backend::ProcessUser();
}

int64_t SuperUser() {
  return backend::SuperUser();
}

bool FileHeldElsewhere(FileHandle h) {
  const std::string* name = StartOnHandle(h);
  if (!name) return false;
  bool held = false;
  return Finish(backend::HeldElsewhere(h, backend::NativeName(*name), held), *name) && held;
}

void FileCheckReplace(std::string_view name) {
  if (Begin(name) != Start::Go) return;
  Finish(backend::CanReplace(backend::NativeName(name)), name);
}

std::string FileCopyPermissions(FileHandle from, FileHandle to) {
  const std::string* name = StartOnHandle(to);
  if (!name) return {};
  if (!NameOf(from)) {
    SetIoResult(run_error::kInvalidHandle, *name);
    return {};
  }
  std::string notKept;
  Finish(backend::CopyPermissions(from, to, backend::NativeName(*name), notKept), *name);
  return notKept;
}

void FileStartFlush(FileHandle h, int64_t offset, int64_t length) {
  if (IoPending() || !NameOf(h)) return;
  if (State().beforeFlush) State().beforeFlush();
  backend::StartFlush(h, offset, length);
}

DirLock::Outcome DirLock::Try(std::string_view dir) {
  return Take(dir, false);
}

DirLock::Outcome DirLock::Wait(std::string_view dir) {
  return Take(dir, true);
}

namespace {

// LockDirName(): the native name of the directory of a lock ("." for "").
std::string LockDirName(std::string_view dir) {
  std::string native = backend::NativeName(dir);
  // Appended, not assigned: GCC 12 reports a false overlap in the
  // assignment of a literal once this is inlined.
  if (native.empty()) native.push_back('.');
  return native;
}

}  // namespace

DirLock::Outcome DirLock::Take(std::string_view dir, bool wait) {
  Release();
  problem_ = Problem::None;
  code_ = 0;
  if (Counted(dir, "DirLock")) {
    problem_ = Problem::Failed;
    code_ = State().injectCode;
    return Outcome::Refused;
  }
  const int code = backend::LockDir(LockDirName(dir), wait, handle_);
  if (code == 0) return Outcome::Taken;
  handle_ = kNoFile;
  return Judge(code);
}

DirLock::Outcome DirLock::Look(std::string_view dir) {
  Release();
  problem_ = Problem::None;
  code_ = 0;
  const int code = backend::LookLock(LockDirName(dir));
  return code == 0 ? Outcome::Taken : Judge(code);
}

DirLock::Outcome DirLock::Judge(int code) {
  switch (code) {
    case backend::kLockBusy:
      return Outcome::Busy;
    case backend::kLockForeign:
      problem_ = Problem::Foreign;
      return Outcome::Refused;
    case backend::kLockUnsupported:
      problem_ = Problem::Unsupported;
      return Outcome::Refused;
    case run_error::kFileNotFound:
    case run_error::kPathNotFound:
    case run_error::kAccessDenied:
      code_ = code;
      return Outcome::NotNeeded;
    default:
      problem_ = Problem::Failed;
      code_ = code;
      return Outcome::Refused;
  }
}

void DirLock::Release() {
  if (handle_ == kNoFile) return;
  backend::UnlockDir(handle_);
  handle_ = kNoFile;
}

void InjectFileFailure(int nth, int code) {
  if (nth > 0 && code != 0)
    InjectFileFailures({nth}, code);
  else
    InjectFileFailures({}, 0);
}

void InjectFileFailures(std::initializer_list<int> nths, int code) {
  FrontState& s = State();
  s.failAt.clear();
  s.injectCode = code;
  if (code == 0) return;
  for (const int nth : nths)
    if (nth > 0) s.failAt.push_back(s.count + static_cast<uint64_t>(nth));
}

void InjectFileCrash(int nth) {
  FrontState& s = State();
  s.crashAt = nth > 0 ? s.count + static_cast<uint64_t>(nth) : 0;
}

void RecordFileOperations(bool on) {
  State().recording = on;
  State().log.clear();
}

const std::vector<FileOperation>& RecordedFileOperations() {
  return State().log;
}

void InjectFileAction(int nth, void (*action)()) {
  FrontState& s = State();
  s.actionAt = nth > 0 ? s.count + static_cast<uint64_t>(nth) : 0;
  s.action = action;
}

void InjectBeforeFlush(void (*action)()) {
  State().beforeFlush = action;
}

void SetHardLinksForTest(bool available) {
  State().linksAvailable = available;
}

void SetUnforeseenTagsForTest(std::vector<std::string> tags) {
  State().tags = std::move(tags);
}

void ResetFaultInjection() {
  InjectFileFailures({}, 0);
  InjectFileCrash(0);
  InjectFileAction(0, nullptr);
  InjectBeforeFlush(nullptr);
  SetHardLinksForTest(true);
  SetUnforeseenTagsForTest({});
  RecordFileOperations(false);
}

uint64_t FileOperationCount() {
  return State().count;
}

}  // namespace platform
