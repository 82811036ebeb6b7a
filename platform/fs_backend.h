// The seam between the portable file layer (files.cpp, io_result.cpp) and the
// operating system. One backend per platform (platform/posix, later
// platform/win32) implements these functions; the front keeps the I/O
// result convention, the fault injection and the operation count.
//
// Every function returns 0 on success or a run-time error number, and never
// touches the I/O result itself. Names given to a backend are already in
// native form (NativeName()).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_types.h"

namespace platform::backend {

// How a file is opened.
struct OpenFlags {
  bool read = false;
  bool write = false;
  bool create = false;       // create a missing file
  bool truncate = false;     // empty an existing file
  bool append = false;       // every write goes to the end
  bool exclusive = false;    // with create: fail (5) when the name exists (a link is not followed)
  bool shareDelete = false;  // others (and this process) may rename or delete it while open
};

// What the file search and the attribute calls learn about one entry.
struct EntryInfo {
  FileId id;  // which file it is (after following symbolic links)
  int64_t size = 0;
  uint8_t attr = 0;  // attr::k* bits: kDirectory, kArchive (ordinary), kSysFile (other kinds)...
  std::string name;  // the last component as it is on disk
};

// NativeName(): the operating system's form of a program name (separators,
// drive letter, the case of each component).
std::string NativeName(std::string_view name);
// NativeNameForNew(): the same, but the last component is kept exactly as
// given (for creating a file that must not stand for another one).
std::string NativeNameForNew(std::string_view name);

// Process start-up for the file layer (signal dispositions and the like);
// safe to call more than once.
void Init();

int Open(const std::string& native, const OpenFlags& flags, FileHandle& out);
// Reads until `size` bytes are read or the end is reached.
int Read(FileHandle h, void* buf, int64_t size, int64_t& got);
// Writes all bytes; a write that makes no progress is 101.
int Write(FileHandle h, const void* buf, int64_t size);
int Seek(FileHandle h, int64_t pos);
int Tell(FileHandle h, int64_t& pos);
int Size(FileHandle h, int64_t& size);
int Sync(FileHandle h);
// Releases the handle even when the close reports a failure.
int Close(FileHandle h);

int Erase(const std::string& native);
// Never replaces an existing target (5 then).
int Rename(const std::string& from, const std::string& to);
// Replaces an existing target atomically (a missing one is created); a
// directory on either side is 5.
int Replace(const std::string& from, const std::string& to);
// Follows symbolic links; a link that leads nowhere (a missing target, a
// loop) is a system file of size 0 with its own identity. A missing entry
// is 2, a missing directory part 3.
int Stat(const std::string& native, EntryInfo& out);
// StatEntry(): the entry itself, symbolic links not followed: a link (to
// anything or nowhere), a FIFO, a device or a socket is a system file of
// size 0 with the entry's own identity.
int StatEntry(const std::string& native, EntryInfo& out);
// OwnFiles(): the last components of the entries in the directory of
// `nativePrefix` that begin with its last component and are `length` bytes
// long, and that this user may take for files of its own: regular files
// (links not followed), owned (POSIX) by this user or by the directory's
// owner; sorted byte-wise. A missing directory is 3; one that may not be
// read shows nothing.
int OwnFiles(const std::string& nativePrefix, size_t length, std::vector<std::string>& out);
// RandomBytes(): fills `buf` from the system's source of unpredictable
// bytes.
int RandomBytes(void* buf, size_t size);
// Look(): the entry `native` itself (with `follow` false a symbolic link is
// the link) or the file it leads to; a missing entry is 2, a missing
// directory part 3.
int Look(const std::string& native, bool follow, EntryLook& out);
// LookAtHandle(): the same for an open file (`out.name` stays empty).
int LookAtHandle(FileHandle h, EntryLook& out);
// ProcessUser(): the user this process acts as (kNoOwner where the
// platform keeps no owners of files).
int64_t ProcessUser();
// SuperUser(): the user whose entries no other user can make (kNoOwner
// where there is none).
int64_t SuperUser();
int SetAttr(const std::string& native, uint8_t attributes);
int MakeDir(const std::string& native);
int ChangeDir(const std::string& native);
int CurrentDir(std::string& out);
int DiskFree(const std::string& native, int64_t& bytes);
// The printer device's name ("" when there is none).
std::string PrinterDevice();
// Flushes the directory entry list of `native` (a directory) to the disk.
int SyncDir(const std::string& native);

// What Link() did.
inline constexpr int kLinkUnsupported = -1;  // the file system cannot link here
// Link(): gives the file `from` the second name `to` (a hard link); never
// replaces an existing `to` (5 then). kLinkUnsupported where the file system
// or its rules allow no second name for this file.
int Link(const std::string& from, const std::string& to);
// Identity(): the identity and size of an open file.
int Identity(FileHandle h, FileId& id, int64_t& size);
// HeldElsewhere(): whether another process has the open file `h` (named
// `native`) open in a way that would stop it from being renamed or
// replaced; false where the platform cannot tell.
int HeldElsewhere(FileHandle h, const std::string& native, bool& held);
// CanReplace(): 0 when this process may put another file in the place of
// the file `native` and make and remove names beside it in its directory;
// 5 (access denied) when its rights, the directory's rules or a read-only
// file system forbid that. 0 where the platform cannot tell.
int CanReplace(const std::string& native);
// CopyPermissions(): gives the open file `to` (named `toName`) the
// permissions and attributes of the open file `from`, taken from the open
// file itself, never from a name: on POSIX owner and group where this
// process may set them, the mode bits (set-user-ID and set-group-ID only
// when no execute bit is set) and, on Linux, every extended attribute
// (the access ACL among them) except file capabilities; on Windows the
// access list and the marks that say how a file is kept. Where the file
// system keeps no permissions this is no failure. An attribute the system
// refuses leaves the mode as copied and the reason in `notKept` ("" when
// everything was kept).
int CopyPermissions(FileHandle from, FileHandle to, const std::string& toName,
                    std::string& notKept);
// StartFlush(): starts writing the given byte range of the file to the disk
// without waiting for it (a hint; nothing happens where there is no such call).
void StartFlush(FileHandle h, int64_t offset, int64_t length);
// LockDir(): the exclusive conversion lock on a directory, held through
// `out` until UnlockDir(). With `wait` false a lock held elsewhere gives
// kLockBusy at once. kLockForeign: the lock's name in the directory holds
// something that is no lock file this process may use (another kind of
// entry, a link, a file it may not open for writing); it is left as it is
// and not waited for. kLockUnsupported: the file system takes no lock
// there. A run-time error number: the directory is missing, or this
// process may not make or remove names in it (so no run of it can change
// anything there).
inline constexpr int kLockBusy = -2;
inline constexpr int kLockForeign = -3;
inline constexpr int kLockUnsupported = -4;
int LockDir(const std::string& native, bool wait, FileHandle& out);
void UnlockDir(FileHandle h);
// LookLock(): what LockDir() would meet, found without taking, making or
// waiting for anything: kLockForeign or kLockUnsupported where it would
// refuse, the same run-time error where the directory is missing or this
// process may not change it, else 0 (free, held by another run, or not
// made yet).
int LookLock(const std::string& native);
// Crash(): ends the process at once, with no clean-up at all (the test hook
// that stands for a power loss or kill -9).
[[noreturn]] void Crash();

}  // namespace platform::backend
