// The Win32 file backend: the file calls behind fs_backend.h on the Win32
// file API. Names are UTF-8 (see wide.h) and passed to the "W" calls; the
// file system itself ignores case, so no lookup of each component is needed.
// Error codes go through MapWin32Error().
#define _CRT_RAND_S  // rand_s(): the system's unpredictable numbers
#include <stdlib.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <unordered_set>

#include "base/run_errors.h"
#include "platform/fs_backend.h"
#include "platform/io_result.h"
#include "platform/win32/files_faults.h"
#include "platform/win32/wide.h"

namespace platform::backend {

namespace {

using namespace platform::run_error;

HANDLE AsHandle(FileHandle h) {
  return reinterpret_cast<HANDLE>(h);
}

int LastError() {
  const DWORD err = ::GetLastError();
  return err == 0 ? kHardwareFailure : MapWin32Error(err);  // a failure without a code is still one
}

// Handles opened for appending: every write goes to the end of the file.
std::unordered_set<FileHandle>& AppendHandles() {
  static std::unordered_set<FileHandle> handles;
  return handles;
}

// Handles of files to be replaced that another process had open when they
// were opened (ProbedBeforeOpen).
std::unordered_set<FileHandle>& HeldAtOpen() {
  static std::unordered_set<FileHandle> handles;
  return handles;
}

// The calls that tests make fail (files_faults.h): the error, and how many
// calls are still to fail.
struct InjectedFault {
  DWORD error = 0;
  int times = 0;
};
InjectedFault g_faults[static_cast<int>(win32::FileCall::kCount)];

// Injected(): true, with the error set, when this call of `call` is to fail.
bool Injected(win32::FileCall call) {
  InjectedFault& f = g_faults[static_cast<int>(call)];
  if (f.times <= 0) return false;
  --f.times;
  ::SetLastError(f.error);
  return true;
}

// Short-lived holders (a virus scanner, a search indexer, a sync client
// opening a file just written for a few milliseconds) are waited for at
// the swap: the replace is tried again over about a second before its
// failure counts. A holder gives a sharing violation, or "access denied"
// (a replaced file that is still open through any handle, whatever its
// sharing, or mapped into memory; a file whose removal is pending).
constexpr DWORD kHolderWaitsMs[] = {20, 40, 80, 160, 200, 250, 250};

template <typename Step>
bool WaitingForHolders(Step step) {
  for (size_t i = 0;; ++i) {
    if (step()) return true;
    const DWORD err = ::GetLastError();
    const bool held = err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED;
    if (!held || i == std::size(kHolderWaitsMs)) {
      ::SetLastError(err);
      return false;
    }
    ::Sleep(kHolderWaitsMs[i]);
  }
}

// IdOf(): which file the information is about (volume and file index), and
// when its bytes were last written.
FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                    info.ftLastWriteTime.dwLowDateTime};
}

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// The name without trailing separators, except where they are the root
// itself ("\", "C:\").
std::wstring WithoutTrailing(std::wstring name) {
  while (name.size() > 1 && IsSeparator(name.back())) {
    if (name.size() == 3 && name[1] == L':') break;
    name.pop_back();
  }
  return name;
}

// The last component of a name ("" for a root).
std::wstring LastComponent(const std::wstring& name) {
  const size_t cut = name.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? name : name.substr(cut + 1);
}

// The directory part of a name with its separator; "." for none.
std::wstring ParentOf(const std::wstring& name) {
  const std::wstring trimmed = WithoutTrailing(name);
  const size_t cut = trimmed.find_last_of(L"\\/:");
  if (cut == std::wstring::npos) return L".";
  return trimmed.substr(0, cut + 1);
}

// The directory part of a name, to put a name found in it behind: "" for a
// name without one (the current directory).
std::wstring DirectoryPrefix(const std::wstring& name) {
  const size_t cut = name.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? std::wstring() : name.substr(0, cut + 1);
}

// FileIndexOf(): which file a handle is (volume and file index).
bool FileIndexOf(HANDLE h, FileId& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  id = FileId{info.dwVolumeSerialNumber,
              (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

// The outcome of opening a file to be replaced with no sharing at all.
struct Probe {
  bool held = false;    // refused with a sharing violation
  bool opened = false;  // opened: `id` is the file it found
  FileId id;
};

// ProbedBeforeOpen(): opens the file `wide` for reading with no sharing at
// all and closes it again. That is refused with a sharing violation exactly
// when another handle with data or delete access is open on the file,
// whatever sharing it gives: the replace of a name (MoveFileExW, as
// ReplaceFileW) is refused over any open handle, not only one that keeps
// deletion from others. It must come before this process opens the file
// itself, whose own read handle would refuse it too.
Probe ProbedBeforeOpen(const std::wstring& wide) {
  Probe out;
  const HANDLE h = Injected(win32::FileCall::ShareProbe)
                       ? INVALID_HANDLE_VALUE
                       : ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    out.held = ::GetLastError() == ERROR_SHARING_VIOLATION;
    return out;
  }
  out.opened = FileIndexOf(h, out.id);
  ::CloseHandle(h);
  return out;
}

// OpenInOtherProcess(): whether a process other than this one has the file
// of `h` open, as the system lists them (every handle counts, one opened
// for attributes only too). False where the system keeps no such list (an
// older system, a file system that does not answer, Wine).
bool OpenInOtherProcess(HANDLE h) {
  using QueryFile = LONG(NTAPI*)(HANDLE, void*, void*, ULONG, ULONG);
  constexpr ULONG kProcessIdsUsingFile = 47;  // FileProcessIdsUsingFileInformation
  constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005);
  static const auto query = reinterpret_cast<QueryFile>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  if (query == nullptr) return false;
  struct {
    ULONG count;
    ULONG_PTR ids[64];
  } list{};
  ULONG_PTR status[2] = {};  // IO_STATUS_BLOCK
  const LONG got = query(h, status, &list, sizeof list, kProcessIdsUsingFile);
  if (got == kBufferOverflow) return true;  // more processes than the list holds
  if (got < 0) return false;
  const ULONG_PTR self = ::GetCurrentProcessId();
  const ULONG n = std::min<ULONG>(list.count, static_cast<ULONG>(std::size(list.ids)));
  return std::any_of(list.ids, list.ids + n, [self](ULONG_PTR id) { return id != self; });
}

bool IsDiskFile(HANDLE h) {
  return ::GetFileType(h) == FILE_TYPE_DISK;
}

// The UTF-16 form of a name, in the long form when it is long; false for a
// name that names no file (a NUL byte, or bytes of no encoding), which the
// callers report as 3.
bool Wide(const std::string& native, std::wstring& out) {
  auto wide = win32::ToWide(native);
  if (!wide) return false;
  out = win32::LongPathForm(std::move(*wide));
  return true;
}

}  // namespace

std::string NativeName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string NativeNameForNew(std::string_view name) {
  // No case lookup to skip: the file system itself ignores case.
  return NativeName(name);
}

void Init() {
  // No removable-drive or critical-error boxes: a drive that is not ready is
  // an I/O result, not a dialog.
  static bool done = false;
  if (done) return;
  done = true;
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

int Open(const std::string& native, const OpenFlags& flags, FileHandle& out) {
  out = kNoFile;
  std::wstring wide;
  if (!Wide(native, wide)) return kPathNotFound;
  DWORD access = 0;
  if (flags.read) access |= GENERIC_READ;
  if (flags.write) access |= GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (flags.create && flags.exclusive)
    disposition = CREATE_NEW;
  else if (flags.create && flags.truncate)
    disposition = CREATE_ALWAYS;
  else if (flags.create)
    disposition = OPEN_ALWAYS;
  else if (flags.truncate)
    disposition = TRUNCATE_EXISTING;
  // A file opened to be replaced (FileOpenToReplace) lets others rename and
  // delete it: the holder probe (HeldElsewhere) looks for handles that would
  // stop a rename, and must not find this one. Before that handle, the file
  // is probed for handles elsewhere (ProbedBeforeOpen). Other handles keep
  // delete sharing off, as the file layer always had it.
  const Probe probe = flags.shareDelete && !flags.create ? ProbedBeforeOpen(wide) : Probe{};
  const DWORD share =
      FILE_SHARE_READ | FILE_SHARE_WRITE | (flags.shareDelete ? FILE_SHARE_DELETE : 0);
  const HANDLE h = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // An existing name refuses an exclusive creation as access denied.
    if (::GetLastError() == ERROR_FILE_EXISTS) return kAccessDenied;
    return LastError();
  }
  out = reinterpret_cast<FileHandle>(h);
  if (flags.append) AppendHandles().insert(out);
  // A file put under the name between the probe and the open was not
  // probed: it counts as held.
  FileId opened;
  if (probe.held || (probe.opened && (!FileIndexOf(h, opened) || opened != probe.id)))
    HeldAtOpen().insert(out);
  return 0;
}

int Read(FileHandle h, void* buf, int64_t size, int64_t& got) {
  got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(size - got, 1 << 30));
    DWORD n = 0;
    if (!::ReadFile(AsHandle(h), p + got, chunk, &n, nullptr)) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) break;  // the writer is gone
      return MapWin32Error(err);
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int Write(FileHandle h, const void* buf, int64_t size) {
  if (AppendHandles().count(h) != 0) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(AsHandle(h), zero, nullptr, FILE_END) && IsDiskFile(AsHandle(h)))
      return LastError();
  }
  const auto* p = static_cast<const char*>(buf);
  int64_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(size - done, 1 << 30));
    DWORD n = 0;
    if (!::WriteFile(AsHandle(h), p + done, chunk, &n, nullptr)) return LastError();
    if (n == 0) return kDiskWrite;
    done += n;
  }
  return 0;
}

int Seek(FileHandle h, int64_t pos) {
  LARGE_INTEGER to;
  to.QuadPart = pos;
  return ::SetFilePointerEx(AsHandle(h), to, nullptr, FILE_BEGIN) ? 0 : LastError();
}

int Tell(FileHandle h, int64_t& pos) {
  LARGE_INTEGER zero{}, now{};
  if (!::SetFilePointerEx(AsHandle(h), zero, &now, FILE_CURRENT)) return LastError();
  pos = now.QuadPart;
  return 0;
}

int Size(FileHandle h, int64_t& size) {
  size = 0;
  // Pipes and character devices have no size. GetFileType reports its own
  // failure only through the error code.
  ::SetLastError(NO_ERROR);
  const DWORD type = ::GetFileType(AsHandle(h));
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastError();
  if (type != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER s{};
  if (!::GetFileSizeEx(AsHandle(h), &s)) return LastError();
  size = s.QuadPart;
  return 0;
}

int Sync(FileHandle h) {
  // Pipes, consoles and devices have nothing to flush to a disk, nor have
  // file systems that cannot flush (MapWin32FlushError).
  if (!IsDiskFile(AsHandle(h))) return 0;
  if (::FlushFileBuffers(AsHandle(h))) return 0;
  const DWORD err = ::GetLastError();
  return err == 0 ? kHardwareFailure : MapWin32FlushError(err);
}

int Close(FileHandle h) {
  AppendHandles().erase(h);
  HeldAtOpen().erase(h);
  return ::CloseHandle(AsHandle(h)) ? 0 : LastError();
}

namespace {

// The attributes a handle's file has, and setting them through the handle
// (the file, not one of its names, bears them).
bool BasicInfo(HANDLE h, FILE_BASIC_INFO& info) {
  return ::GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) != 0;
}
bool SetAttributes(HANDLE h, FILE_BASIC_INFO info, DWORD attributes) {
  info.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return ::SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) != 0;
}

// EraseReadOnlyName(): removes one name of a read-only file that has other
// names too (the backup name made as a second name of the old file). The
// read-only mark belongs to the file, so it is taken off only while the
// name is marked for removal and put back at once: the file keeps it under
// its other names. False (with the error set) when that is not the case.
bool EraseReadOnlyName(const std::wstring& wide) {
  const HANDLE h =
      ::CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION file;
  FILE_BASIC_INFO basic;
  bool done = false;
  DWORD err = ERROR_ACCESS_DENIED;
  if (::GetFileInformationByHandle(h, &file) && file.nNumberOfLinks > 1 && BasicInfo(h, basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) &&
      SetAttributes(h, basic, basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY)) {
    FILE_DISPOSITION_INFO gone{TRUE};
    done = ::SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
    if (!done) err = ::GetLastError();
    SetAttributes(h, basic, basic.FileAttributes);
  }
  ::CloseHandle(h);
  ::SetLastError(err);
  return done;
}

}  // namespace

int Erase(const std::string& native) {
  std::wstring wide;
  if (!Wide(native, wide)) return kPathNotFound;
  if (::DeleteFileW(wide.c_str())) return 0;
  const DWORD err = ::GetLastError();
  // A read-only file is not erased (5), but one name of a read-only file
  // with several names holds nothing the others do not.
  if (err == ERROR_ACCESS_DENIED && EraseReadOnlyName(wide)) return 0;
  ::SetLastError(err);
  return LastError();
}

int Rename(const std::string& from, const std::string& to) {
  std::wstring wideFrom;
  if (!Wide(from, wideFrom)) return kPathNotFound;
  std::wstring wideTo;
  if (!Wide(to, wideTo)) return kPathNotFound;
  // MoveFileW never replaces an existing target (183, which is 5).
  return ::MoveFileW(wideFrom.c_str(), wideTo.c_str()) ? 0 : LastError();
}

namespace {

// InfoOf(): what the system tells of the entry `wide`, opened only to read
// its attributes (with `flags`: FILE_FLAG_OPEN_REPARSE_POINT for a link
// itself).
int InfoOf(const std::wstring& wide, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  const BOOL ok = ::GetFileInformationByHandle(h, &info);
  const int code = ok ? 0 : LastError();
  ::CloseHandle(h);
  return code;
}

}  // namespace

int Stat(const std::string& native, EntryInfo& out) {
  out = EntryInfo{};
  std::wstring given;
  if (!Wide(native, given)) return kPathNotFound;
  const std::wstring wide = WithoutTrailing(given.empty() ? std::wstring(L".") : given);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return LastError();
  DWORD attributes = data.dwFileAttributes;
  uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A symbolic link or junction: what it points to counts.
    BY_HANDLE_FILE_INFORMATION info;
    if (const int code = InfoOf(wide, FILE_FLAG_BACKUP_SEMANTICS, info)) return code;
    attributes = info.dwFileAttributes;
    size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  // The PC attribute bits have the same values as the Win32 ones.
  constexpr DWORD kPcBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                            FILE_ATTRIBUTE_ARCHIVE;
  out.attr = static_cast<uint8_t>(attributes & kPcBits);
  if (attributes & FILE_ATTRIBUTE_DEVICE) out.attr |= attr::kSysFile;
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // "name\" asks for a directory: a file there means the path is wrong.
  if (!directory && wide.size() < given.size()) return kPathNotFound;
  out.size = directory || size > static_cast<uint64_t>(INT64_MAX) ? 0 : static_cast<int64_t>(size);
  if (!directory) {
    const HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      if (::GetFileInformationByHandle(h, &info)) out.id = IdOf(info);
      ::CloseHandle(h);
    }
  }

  // The last component as the directory holds it (its case on disk).
  std::wstring name = LastComponent(wide);
  if (!name.empty() && name != L"." && name != L".." &&
      wide.find_first_of(L"*?") == std::wstring::npos) {
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      name = found.cFileName;
      ::FindClose(search);
    }
  }
  out.name = win32::FromWide(name.empty() ? wide : name);
  return 0;
}

namespace {

void Describe(const BY_HANDLE_FILE_INFORMATION& info, bool link, EntryLook& out) {
  const DWORD a = info.dwFileAttributes;
  out.id = IdOf(info);
  out.kind = link && (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryLook::Kind::Link
             : (a & FILE_ATTRIBUTE_DIRECTORY)           ? EntryLook::Kind::Directory
             : (a & FILE_ATTRIBUTE_DEVICE)              ? EntryLook::Kind::Other
                                                        : EntryLook::Kind::File;
  const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.size = out.kind != EntryLook::Kind::File || size > static_cast<uint64_t>(INT64_MAX)
                 ? 0
                 : static_cast<int64_t>(size);
  // Owners are not compared here: a file system without them (FAT) has
  // none to give, and a conversion's backup keeps whatever access list
  // the old file had.
  out.owner = kNoOwner;
}

}  // namespace

int Look(const std::string& native, bool follow, EntryLook& out) {
  out = EntryLook{};
  std::wstring given;
  if (!Wide(native, given)) return kPathNotFound;
  const std::wstring wide = WithoutTrailing(given.empty() ? std::wstring(L".") : given);
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  if (const int code = InfoOf(wide, flags, info)) return code;
  Describe(info, !follow, out);
  std::wstring name = LastComponent(wide);
  WIN32_FIND_DATAW found;
  const HANDLE search = wide.find_first_of(L"*?") == std::wstring::npos
                            ? ::FindFirstFileW(wide.c_str(), &found)
                            : INVALID_HANDLE_VALUE;
  if (search != INVALID_HANDLE_VALUE) {
    name = found.cFileName;
    ::FindClose(search);
  }
  out.name = win32::FromWide(name.empty() ? wide : name);
  return 0;
}

int LookAtHandle(FileHandle h, EntryLook& out) {
  out = EntryLook{};
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(AsHandle(h), &info)) return LastError();
  Describe(info, false, out);
  return 0;
}

int64_t ProcessUser() {
  return kNoOwner;
}

int64_t SuperUser() {
  return kNoOwner;
}

int SetAttr(const std::string& native, uint8_t attributes) {
  std::wstring wide;
  if (!Wide(native, wide)) return kPathNotFound;
  constexpr uint8_t kSettable = attr::kReadOnly | attr::kHidden | attr::kSysFile | attr::kArchive;
  // The call sets a few marks outside the PC ones too (not indexed,
  // offline, temporary): those stay as the file has them.
  constexpr DWORD kOthers =
      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
  const DWORD now = ::GetFileAttributesW(wide.c_str());
  const DWORD value =
      (attributes & kSettable) | (now == INVALID_FILE_ATTRIBUTES ? 0 : now & kOthers);
  return ::SetFileAttributesW(wide.c_str(), value ? value : FILE_ATTRIBUTE_NORMAL) ? 0
                                                                                   : LastError();
}

int MakeDir(const std::string& native) {
  std::wstring wide;
  if (!Wide(native, wide)) return kPathNotFound;
  if (::CreateDirectoryW(wide.c_str(), nullptr)) return 0;
  const DWORD err = ::GetLastError();
  return err == ERROR_FILE_NOT_FOUND ? kPathNotFound : MapWin32Error(err);
}

int ChangeDir(const std::string& native) {
  std::wstring wide;
  if (!Wide(native, wide)) return kPathNotFound;
  if (::SetCurrentDirectoryW(wide.c_str())) return 0;
  // A directory that is not there is a path not found, whichever part of it
  // is missing.
  const DWORD err = ::GetLastError();
  return err == ERROR_FILE_NOT_FOUND ? kPathNotFound : MapWin32Error(err);
}

int CurrentDir(std::string& out) {
  const DWORD need = ::GetCurrentDirectoryW(0, nullptr);
  if (need == 0) return LastError();
  std::wstring buf(need, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(need, buf.data());
  if (got == 0 || got >= need) return LastError();
  buf.resize(got);
  out = win32::FromWide(WithoutTrailing(buf));
  return 0;
}

int DiskFree(const std::string& native, int64_t& bytes) {
  std::wstring wide;
  if (!Wide(native, wide)) return kPathNotFound;
  // The call wants a directory: for a file, the one that holds it.
  std::wstring dir = wide.empty() ? std::wstring(L".") : wide;
  const DWORD attributes = ::GetFileAttributesW(dir.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    dir = ParentOf(dir);
  if (!dir.empty() && !IsSeparator(dir.back()) && dir.back() != L':') dir += L'\\';
  ULARGE_INTEGER avail{}, total{}, free{};
  if (!::GetDiskFreeSpaceExW(dir.c_str(), &avail, &total, &free)) return LastError();
  bytes = avail.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                             : static_cast<int64_t>(avail.QuadPart);
  return 0;
}

int SyncDir(const std::string& native) {
  std::wstring wide;
  if (!Wide(native, wide)) return kPathNotFound;
  const std::wstring dir = WithoutTrailing(wide.empty() ? std::wstring(L".") : wide);
  const DWORD attributes = ::GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND ? kPathNotFound : MapWin32Error(err);
  }
  // The entries of a directory are flushed through a handle on it. Most file
  // systems refuse that to ordinary users and keep their directory entries
  // in a journal of their own: a refused flush is not a failure.
  const HANDLE h = ::CreateFileW(dir.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::FlushFileBuffers(h);
    ::CloseHandle(h);
  }
  return 0;
}

namespace {

// The identity of an open handle: volume serial number and file index.
bool HandleId(HANDLE h, FileId& id, int64_t* size) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  id = IdOf(info);
  if (size) *size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

}  // namespace

int Link(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!Wide(from, wideFrom) || !Wide(to, wideTo)) return kPathNotFound;
  if (!Injected(win32::FileCall::HardLink) &&
      ::CreateHardLinkW(wideTo.c_str(), wideFrom.c_str(), nullptr))
    return 0;
  switch (const DWORD err = ::GetLastError()) {
    case ERROR_INVALID_FUNCTION:  // FAT and other file systems without links
    case ERROR_ACCESS_DENIED:     // SMB servers that serve FAT or exFAT (a taken name is 183)
    case ERROR_NOT_SUPPORTED:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_INVALID_PARAMETER:
      return kLinkUnsupported;
    default:
      return MapWin32Error(err);
  }
}

namespace {

// The identity and number of names of a file, by name; false when there is
// no such file.
bool NamedFileId(const std::wstring& wide, FileId& id, DWORD& links) {
  const HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!ok) return false;
  id = FileId{info.dwVolumeSerialNumber,
              (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  links = info.nNumberOfLinks;
  return true;
}

// MarkReadOnlyAgain(): gives the read-only mark back to the file `id`
// through another of its names in the directory `dir` (a backup name made
// as a second name of it); `dir` is a directory part as DirectoryPrefix()
// gives it ("" for the current directory).
void MarkReadOnlyAgain(const std::wstring& dir, const FileId& id) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((dir + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring name = dir + found.cFileName;
    FileId other;
    DWORD links = 0;
    if (NamedFileId(name, other, links) && other == id) {
      ::SetFileAttributesW(name.c_str(), found.dwFileAttributes | FILE_ATTRIBUTE_READONLY);
      break;
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace

int StatEntry(const std::string& native, EntryInfo& out) {
  out = EntryInfo{};
  std::wstring given;
  if (!Wide(native, given)) return kPathNotFound;
  const std::wstring wide = WithoutTrailing(given.empty() ? std::wstring(L".") : given);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Stat(native, out);
  // A symbolic link or junction is an entry of its own: not followed.
  out.attr = static_cast<uint8_t>(attr::kSysFile |
                                  (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)));
  DWORD links = 0;
  NamedFileId(wide, out.id, links);
  std::wstring name = LastComponent(wide);
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    name = found.cFileName;
    ::FindClose(search);
  }
  out.name = win32::FromWide(name);
  return 0;
}

int OwnFiles(const std::string& nativePrefix, size_t length, std::vector<std::string>& out) {
  out.clear();
  std::wstring wide;
  if (!Wide(nativePrefix, wide)) return kPathNotFound;
  const std::string stem = win32::FromWide(LastComponent(wide));
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((wide + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD err = ::GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES || err == ERROR_ACCESS_DENIED
               ? 0
               : MapWin32Error(err);
  }
  do {
    // A plain file: no directory, no link or junction.
    constexpr DWORD kNotPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (found.dwFileAttributes & kNotPlain) continue;
    const std::string name = win32::FromWide(found.cFileName);
    if (name.size() != length || name.compare(0, stem.size(), stem) != 0) continue;
    out.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(out.begin(), out.end());
  return 0;
}

int RandomBytes(void* buf, size_t size) {
  auto* p = static_cast<uint8_t*>(buf);
  for (size_t i = 0; i < size; i += sizeof(unsigned int)) {
    unsigned int r = 0;
    if (::rand_s(&r) != 0) return kInvalidFunction;
    for (size_t k = 0; k < sizeof r && i + k < size; ++k)
      p[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  return 0;
}

int Replace(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!Wide(from, wideFrom) || !Wide(to, wideTo)) return kPathNotFound;
  // A read-only target cannot be replaced: the mark is taken off for the
  // move and given to the file that takes its place. It belongs to the
  // file, so a replaced file that keeps other names (its backup name) gets
  // it back there.
  const DWORD target = ::GetFileAttributesW(wideTo.c_str());
  if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY))
    return kAccessDenied;
  const bool readOnly = target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY);
  FileId replaced;
  DWORD links = 0;
  const bool keepsNames = readOnly && NamedFileId(wideTo, replaced, links) && links > 1;
  if (readOnly) ::SetFileAttributesW(wideTo.c_str(), target & ~FILE_ATTRIBUTE_READONLY);
  const auto move = [&] {
    return !Injected(win32::FileCall::Replace) &&
           ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  };
  if (WaitingForHolders(move)) {
    if (readOnly) {
      const DWORD now = ::GetFileAttributesW(wideTo.c_str());
      if (now != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(wideTo.c_str(), now | FILE_ATTRIBUTE_READONLY);
    }
    if (keepsNames) MarkReadOnlyAgain(DirectoryPrefix(wideTo), replaced);
    return 0;
  }
  const int code = LastError();
  if (readOnly) ::SetFileAttributesW(wideTo.c_str(), target);
  return code;
}

namespace {

// OpenToTakeAway(): a handle on the name itself (not what a link points to)
// with the access a rename or replace of it needs, sharing everything, so
// that only handles that refuse others that access make it fail.
// `more` is any further access wanted.
HANDLE OpenToTakeAway(const std::wstring& wide, DWORD more = 0) {
  if (Injected(win32::FileCall::DeleteAccess)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES | more,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// OnReadOnlyVolume(): whether the file system that holds `wide` takes no
// changes at all (a write-protected medium, a read-only share or snapshot).
bool OnReadOnlyVolume(const std::wstring& wide) {
  // Asked of a handle on the file itself: the file system's flags, without
  // opening the volume's device (which needs rights of its own).
  const HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD flags = 0;
  const bool known =
      ::GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != 0;
  ::CloseHandle(h);
  return known && (flags & FILE_READ_ONLY_VOLUME) != 0;
}

}  // namespace

int CanReplace(const std::string& native) {
  std::wstring wide;
  if (!Wide(native, wide)) return 0;  // the search reports such a name
  if (OnReadOnlyVolume(wide)) return kAccessDenied;
  // The directory must let this process make names in it (the new file,
  // the backup name); the access is checked when the directory is opened.
  const std::wstring parent = DirectoryPrefix(wide);
  const std::wstring dir = parent.empty() ? std::wstring(L".") : WithoutTrailing(parent);
  const HANDLE d = Injected(win32::FileCall::DirectoryAccess)
                       ? INVALID_HANDLE_VALUE
                       : ::CreateFileW(dir.c_str(), FILE_ADD_FILE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (d == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_ACCESS_DENIED) return kAccessDenied;
  } else {
    ::CloseHandle(d);
  }
  // The file itself must be one this process may take away (its own access
  // list, or the directory's right to remove its entries, which the open
  // checks too), and a read-only one must let its mark be taken off for
  // the replace (Replace); a handle elsewhere that stops that is
  // HeldElsewhere()'s.
  const DWORD marks = ::GetFileAttributesW(wide.c_str());
  const bool readOnly = marks != INVALID_FILE_ATTRIBUTES && (marks & FILE_ATTRIBUTE_READONLY);
  const HANDLE f = OpenToTakeAway(wide, readOnly ? FILE_WRITE_ATTRIBUTES : 0);
  if (f != INVALID_HANDLE_VALUE) {
    ::CloseHandle(f);
    return 0;
  }
  return ::GetLastError() == ERROR_ACCESS_DENIED ? kAccessDenied : 0;
}

int Identity(FileHandle h, FileId& id, int64_t& size) {
  return HandleId(AsHandle(h), id, &size) ? 0 : LastError();
}

int HeldElsewhere(FileHandle h, const std::string& native, bool& held) {
  held = false;
  // Any other handle on the file makes the replace fail: found by the open
  // with no sharing before this process opened the file, or in the system's
  // list of the processes that have it open. The probes below find holders
  // that came after that open (the replace waits a while for the rest).
  if (HeldAtOpen().count(h) != 0 || OpenInOtherProcess(AsHandle(h))) {
    held = true;
    return 0;
  }
  // A writer: a second handle that lets others only read cannot be had
  // while another one has the file open for writing.
  const HANDLE again = ::ReOpenFile(AsHandle(h), GENERIC_READ, FILE_SHARE_READ, 0);
  if (again != INVALID_HANDLE_VALUE) {
    ::CloseHandle(again);
  } else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
    held = true;
    return 0;
  }
  // Any handle that does not let others delete, so stops the rename or
  // replace of the name (an editor, a viewer or a scanner that only reads):
  // an open for that access with full sharing fails with a sharing
  // violation exactly then. This process's own read handle shares it.
  std::wstring wide;
  if (Wide(native, wide)) {
    const HANDLE probe = OpenToTakeAway(wide);
    if (probe != INVALID_HANDLE_VALUE) {
      ::CloseHandle(probe);
    } else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
      held = true;
      return 0;
    }
  }
  // A range locked elsewhere (record locking) would stop the reads: a
  // shared lock of the whole file cannot be had then. It is given back at
  // once.
  OVERLAPPED whole{};
  if (::LockFileEx(AsHandle(h), LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    whole = OVERLAPPED{};
    ::UnlockFileEx(AsHandle(h), 0, MAXDWORD, MAXDWORD, &whole);
  } else if (::GetLastError() == ERROR_LOCK_VIOLATION) {
    held = true;
  }
  return 0;
}

namespace {

// CopySecurity(): copies the parts `what` of the security descriptor of
// the open file `from` to the file `to`; false when the old file has none
// to give or the new one takes none.
bool CopySecurity(HANDLE from, const std::wstring& to, SECURITY_INFORMATION what) {
  DWORD need = 0;
  ::GetKernelObjectSecurity(from, what, nullptr, 0, &need);
  if (need == 0) return false;
  std::string buf(need, '\0');
  if (!::GetKernelObjectSecurity(from, what, buf.data(), need, &need)) return false;
  return ::SetFileSecurityW(to.c_str(), what, buf.data()) != 0;
}

}  // namespace

int CopyPermissions(FileHandle fromHandle, FileHandle toHandle, const std::string& toName,
                    std::string& notKept) {
  notKept.clear();
  std::wstring wideTo;
  if (!Wide(toName, wideTo)) return kPathNotFound;
  const HANDLE from = AsHandle(fromHandle);
  // The access list of the old file, read from the open file itself (never
  // from a name that might stand for another file by now), explicit
  // entries (a service account) and its protection from the directory's
  // entries included, goes to the new one as it is; a file system without
  // access lists has nothing to give. Owner and group follow where this
  // process may set them.
  // The new file's own list (the directory's entries) comes back when the
  // old one would not let this process rename or erase it: the swap, or an
  // undo, could not be made then (the old file itself could not be
  // replaced either), and the file is left alone rather than given wider
  // permissions. Access is checked before sharing, so the probe meets only
  // the sharing of the handle already open when it may.
  DWORD own = 0;
  ::GetFileSecurityW(wideTo.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &own);
  std::string ownList(own, '\0');
  const bool haveOwn = own != 0 && ::GetFileSecurityW(wideTo.c_str(), DACL_SECURITY_INFORMATION,
                                                      ownList.data(), own, &own);
  if (CopySecurity(from, wideTo, DACL_SECURITY_INFORMATION)) {
    const HANDLE probe = ::CreateFileW(wideTo.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      ::CloseHandle(probe);
    } else if (::GetLastError() == ERROR_ACCESS_DENIED) {
      if (haveOwn) ::SetFileSecurityW(wideTo.c_str(), DACL_SECURITY_INFORMATION, ownList.data());
      return kAccessDenied;
    }
  }
  CopySecurity(from, wideTo, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION);
  // The marks that say how the file is to be kept: hidden, system, not
  // indexed. The read-only mark comes with the swap (FileReplace), since
  // until then the new file must stay removable (an undo erases it): a file
  // system that makes the mark of the access list (Wine's, from the Unix
  // mode) has it taken off again.
  const HANDLE h = AsHandle(toHandle);
  FILE_BASIC_INFO oldInfo;
  FILE_BASIC_INFO basic;
  if (!BasicInfo(from, oldInfo) || !BasicInfo(h, basic)) return 0;
  const DWORD old = oldInfo.FileAttributes;
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD now = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
  const DWORD wanted =
      ((now & ~kKept) | (old & kKept)) & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (wanted != now) SetAttributes(h, basic, wanted);
  // A file compressed on its own is compressed again (a compressed
  // directory compresses new files itself). An encrypted old file in a
  // directory that is not encrypted is not: that needs the file closed.
  if ((old & FILE_ATTRIBUTE_COMPRESSED) && !(basic.FileAttributes & FILE_ATTRIBUTE_COMPRESSED)) {
    USHORT format = COMPRESSION_FORMAT_DEFAULT;
    DWORD got = 0;
    ::DeviceIoControl(h, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &got, nullptr);
  }
  return 0;
}

void StartFlush(FileHandle, int64_t, int64_t) {}

// The lock file of a directory: opened without any sharing, so that no
// other run can open it (in another logon session, or on another machine
// that has the directory on a share: the file server keeps the sharing),
// and removed by the system when its handle is closed, also when the
// process ends in any way. A name that no file of the conversion has.
constexpr std::string_view kLockName = "tolupd.lck";
constexpr DWORD kLockPollMs = 200;
// A lock file on its way out (its holder closed it; "access denied" until
// the system has removed it) is gone at once; one that stays refused this
// long is a file this user may not open, no lock of a run.
constexpr int kLockGoingPolls = 10;

// What no lock file of a run is: a directory, a link, a read-only file.
constexpr DWORD kNoLock =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// LockPath(): the name of the lock file of the directory `native`, in
// `lock`; the run-time error where the directory is missing.
int LockPath(const std::string& native, std::wstring& lock) {
  std::wstring dir;
  if (!Wide(native, dir)) return kPathNotFound;
  dir = WithoutTrailing(dir.empty() ? std::wstring(L".") : dir);
  const DWORD attributes = ::GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kPathNotFound;
  std::string name = native;
  if (!name.empty() && name.back() != '\\' && name.back() != '/' && name.back() != ':')
    name += '\\';
  name += kLockName;
  if (!Wide(name, lock)) return kPathNotFound;
  return 0;
}

int LockDir(const std::string& native, bool wait, FileHandle& out) {
  out = kNoFile;
  std::wstring lock;
  if (const int code = LockPath(native, lock)) return code;
  for (int going = 0;;) {
    // What stands under the name is looked at before it is opened (a
    // delete-on-close open of a link or a read-only file is not made).
    WIN32_FIND_DATAW found;
    const HANDLE there = ::FindFirstFileW(lock.c_str(), &found);
    if (there != INVALID_HANDLE_VALUE) {
      ::FindClose(there);
      if (found.dwFileAttributes & kNoLock) return kLockForeign;
    }
    const HANDLE h =
        Injected(win32::FileCall::LockFile)
            ? INVALID_HANDLE_VALUE
            : ::CreateFileW(
                  lock.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                  nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // A link (a reparse point) under the name is opened as the link
      // itself, never followed; it is no lock file.
      BY_HANDLE_FILE_INFORMATION info;
      if (::GetFileInformationByHandle(h, &info) &&
          (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        // Not to be removed with the handle: it is left as it was.
        FILE_DISPOSITION_INFO keep{};
        keep.DeleteFile = FALSE;
        ::SetFileInformationByHandle(h, FileDispositionInfo, &keep, sizeof keep);
        ::CloseHandle(h);
        return kLockForeign;
      }
      out = reinterpret_cast<FileHandle>(h);
      return 0;
    }
    const DWORD err = ::GetLastError();
    // Held by another run: a sharing violation. "Access denied" with a
    // name there: a lock file on its way out, or something that is no lock
    // of a run (a directory, a read-only file, which no run of ours makes,
    // a file this user may not open): that is said, never waited for.
    bool busy = err == ERROR_SHARING_VIOLATION;
    if (err == ERROR_ACCESS_DENIED) {
      const HANDLE search = ::FindFirstFileW(lock.c_str(), &found);
      if (search != INVALID_HANDLE_VALUE) {
        ::FindClose(search);
        if ((found.dwFileAttributes & kNoLock) || ++going > kLockGoingPolls) return kLockForeign;
        busy = true;
      }
    }
    if (!busy) {
      ::SetLastError(err);
      return LastError();
    }
    if (!wait && err == ERROR_SHARING_VIOLATION) return kLockBusy;
    ::Sleep(kLockPollMs);
  }
}

void UnlockDir(FileHandle h) {
  ::CloseHandle(AsHandle(h));  // the lock file goes with its handle
}

int LookLock(const std::string& native) {
  std::wstring lock;
  if (const int code = LockPath(native, lock)) return code;
  // Only what stands under the name is looked at: an open, even a shared
  // one, could stand in the way of a run that takes the lock meanwhile.
  WIN32_FIND_DATAW found;
  const HANDLE there = ::FindFirstFileW(lock.c_str(), &found);
  if (there == INVALID_HANDLE_VALUE) return 0;
  ::FindClose(there);
  return (found.dwFileAttributes & kNoLock) ? kLockForeign : 0;
}

void Crash() {
  constexpr UINT kKilledStatus = 128 + 9;  // as a shell reports a process ended by SIGKILL
  ::TerminateProcess(::GetCurrentProcess(), kKilledStatus);
  for (;;) ::Sleep(1000);
}

}  // namespace platform::backend

namespace platform::win32 {

void FailFileCallForTest(FileCall call, DWORD error, int times) {
  backend::g_faults[static_cast<int>(call)] = {error, times};
}

}  // namespace platform::win32
