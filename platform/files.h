// The file layer: files, record files, directories and the file search.
// Every operation follows the I/O result convention of io_result.h: on failure
// it leaves a result and returns a neutral value; while a result is pending
// it does nothing at all.
//
// Names use "\" or "/" as separators. On POSIX a path component that does not
// exist under its exact name is looked up without regard to case (an exact
// match wins; among several matches the one that sorts first byte-wise). A
// leading drive letter ("C:") is dropped on POSIX: the name is then taken as
// it stands after the colon ("C:\cfg\" is "/cfg/", "C:cfg" is "cfg").
// For a file being created the directory part is resolved the same way and
// the last component is used as given unless an entry matches it without
// regard to case.
//
// GetCurrentDir() and DiskFree() stand outside the convention: they neither
// wait for nor leave a result (their failure shows in the value returned).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_types.h"

namespace platform {

// Turns a name of the program's form into the name the operating system
// uses (separators, drive letter, case-insensitive lookup of each component
// that does not exist exactly).
std::string NativePath(std::string_view name);

// Opens an existing file. A directory is refused (5); a FIFO or device
// opens without waiting for the other side.
FileHandle FileOpen(std::string_view name, OpenMode mode);
// FileOpenToReplace(): opens an existing file for reading that this process
// is going to rename or replace while it is open. On Windows the handle
// lets others rename and delete the file, so it neither stops the swap nor
// counts as a holder of the file, and just before it the file is opened
// once with no sharing at all, which finds every handle another process has
// on it (FileHeldElsewhere); elsewhere it is FileOpen for reading.
FileHandle FileOpenToReplace(std::string_view name);
// Opens an existing file for writing at its end (every write appends);
// never creates one.
FileHandle FileOpenAppend(std::string_view name);
// Creates a file (or truncates an existing one) for reading and writing.
FileHandle FileCreate(std::string_view name);
// FileCreateNew(): creates a file that does not exist yet, under exactly the
// given last name component (never a case variant of it); an existing
// entry of that exact name (also a symbolic link, never followed) gives 5
// and is left alone. On POSIX it starts
// readable and writable by its owner only (see FileCopyPermissions).
FileHandle FileCreateNew(std::string_view name);
// Reads up to `size` bytes; returns the count read (0 at the end).
int64_t FileRead(FileHandle h, void* buf, int64_t size);
// Writes all `size` bytes; a short write is a failure (101).
void FileWrite(FileHandle h, const void* buf, int64_t size);
// Sets the file pointer to byte `pos` from the start (negative gives 12).
void FileSeek(FileHandle h, int64_t pos);
// The file pointer (0 on failure).
int64_t FilePos(FileHandle h);
// The file's size in bytes, without moving the file pointer (0 on failure).
int64_t FileSize(FileHandle h);
// Flushes the file's data to the disk.
void FileSync(FileHandle h);
// Closes the file. The handle is released even when the close fails.
void FileClose(FileHandle h);
// Operations on a handle that this layer did not open (or has closed) give
// 6 without reaching the operating system.

// Deletes a file (a directory gives 5).
void FileErase(std::string_view name);
// Renames a file; never replaces an existing target (result 5 then).
void FileRename(std::string_view from, std::string_view to);
// FileRenameNew(): the same, but the target's last component is used
// exactly as given, never taken for a case variant that exists (see
// FileCreateNew).
void FileRenameNew(std::string_view from, std::string_view to);
// FileReplace(): puts the file `from` in the place of the existing file `to`
// in one step: at every moment `to` names either the old file or the new
// one. A missing `to` is simply created. Directories are refused (5).
void FileReplace(std::string_view from, std::string_view to);

// FindFile(): the file search by name and attribute (no wildcards). An
// entry marked kDirectory, kHidden or kSysFile is found only when the mask
// holds each of its marks: with a mask without kDirectory only ordinary
// files are found; with kDirectory directories too. On POSIX a name that
// starts with "." is hidden, and anything that is neither a regular file
// nor a directory (device, FIFO, socket) is a system file. Symbolic links
// are followed; on POSIX one that leads nowhere (its target missing, a loop)
// still holds its name, and is found as a system file of size 0 with the
// link's own identity. Returns the entry's size and attributes. Not found:
// result 2, or 3 when the directory part is missing, and an empty optional.
// A name that ends with a separator (no entry has an empty name) leaves 18
// ("No more files") when the directory exists, else 3.
std::optional<FoundFile> FindFile(std::string_view name, uint8_t mask);

// FindEntry(): the entry under `name` itself, found as FindFile finds
// names but with symbolic links not followed, of any kind: a directory is
// kDirectory, a regular file kArchive, anything else (a symbolic link,
// dangling or not, a FIFO, a device) kSysFile of size 0 with the entry's
// own identity. Not found: 2, or 3 when the directory part is missing.
std::optional<FoundFile> FindEntry(std::string_view name);

// FindOwnFiles(): the full names of the entries beside `prefix` (in its
// directory) whose last component begins with the last component of
// `prefix` and is `length` bytes long, that are files of this user: a
// regular file (not a symbolic link), owned by this user or by the owner
// of the directory (POSIX; on Windows any such plain file).
// Sorted; empty (with the result) on failure.
std::vector<std::string> FindOwnFiles(std::string_view prefix, size_t length);

// UnforeseenTag(): sixteen lower-case hexadecimal digits from the system's
// source of unpredictable bytes, for names that no other process can know
// in advance. Outside the result convention; never fails.
std::string UnforeseenTag();
// LookAt(): the entry `name` itself (with `follow` false a symbolic link is
// the link, never what it leads to) or the file it leads to: its kind,
// identity, size and owner. Outside the result convention like
// GetCurrentDir(), and not counted: it only looks. An empty optional when
// there is no such entry or it cannot be looked at, with the run-time
// error in `code` when one is given (2 or 3 for a missing entry).
std::optional<EntryLook> LookAt(std::string_view name, bool follow, int* code = nullptr);
// LookAtFile(): the same for an open file (its name as found is empty).
std::optional<EntryLook> LookAtFile(FileHandle h);
// ProcessUser(): the user this process acts as (POSIX: the effective user
// id); kNoOwner where the platform keeps no owners of files.
int64_t ProcessUser();
// SuperUser(): the user whose entries no other user can make (POSIX: root);
// kNoOwner where there is none.
int64_t SuperUser();

// GetFileAttr(): the attributes as FindFile reports them (POSIX: read-only
// when the owner has no write permission).
uint8_t GetFileAttr(std::string_view name);
// SetFileAttr(): only kReadOnly has an effect on POSIX: with it every write
// permission is removed; without it the owner's write permission is given
// back.
void SetFileAttr(std::string_view name, uint8_t attributes);

// MakeDir(): creates one directory (its parent must exist; an existing
// entry gives 5).
void MakeDir(std::string_view name);
// GetCurrentDir(): the current directory in native form; ends without a
// separator, except the root. "" when it cannot be read.
std::string GetCurrentDir();
// ChangeDir(): makes `name` the current directory (3 when it is missing).
void ChangeDir(std::string_view name);
// DiskFree(): free bytes for this user on the file system that holds
// `name` ("" is the current directory); -1 on failure.
int64_t DiskFree(std::string_view name);
// SyncDirectory(): makes the entries of a directory durable (renames,
// creations): `name` itself when it is a directory, else the directory
// that holds it.
void SyncDirectory(std::string_view name);

// FileLink(): gives the file `from` a second name `to` (a hard link to the
// same bytes); never replaces an existing `to` (5). Returns false, with no
// result left, where the file system cannot link this file; otherwise the
// outcome is the I/O result.
bool FileLink(std::string_view from, std::string_view to);
// FileIdentity(): which file an open handle is, and its size.
FileId FileIdentity(FileHandle h, int64_t& size);
// FileHeldElsewhere(): true when another process has the open file open
// too (Linux: a write lease cannot be taken; Windows: any handle, whatever
// its sharing, found when FileOpenToReplace opened it or in the system's
// list of processes, and a writer, a handle without delete sharing or a
// locked range since); false where the platform cannot tell.
bool FileHeldElsewhere(FileHandle h);
// FileCheckReplace(): leaves 5 when this process may not put another file
// in the place of `name` and make and remove names beside it (rights, the
// directory's rules, a read-only file system), else nothing.
void FileCheckReplace(std::string_view name);
// FileCopyPermissions(): the open file `to` gets the permissions of the
// open file `from`, read from that open file (never from a name): its
// mode bits (the set-id bits only where no execute bit is set), its owner
// and group where this process may set them, and its extended attributes
// (see backend::CopyPermissions). Returns "" when everything was kept,
// else why some attribute was refused (the mode is then kept as copied).
std::string FileCopyPermissions(FileHandle from, FileHandle to);
// FileStartFlush(): starts writing a byte range of the file to the disk
// without waiting; a hint outside the result convention, never counted.
void FileStartFlush(FileHandle h, int64_t offset, int64_t length);

// DirLock: the exclusive conversion lock of one directory. Runs of the
// program on the same directory take turns; the lock goes with the process,
// so one that dies leaves none held. It is a file named kLockFileName in
// the directory that only users who may change the directory can open.
inline constexpr std::string_view kLockFileName = "tolupd.lck";
class DirLock {
 public:
  // Taken; Busy: another run holds it. NotNeeded: the directory is missing
  // or this process may not make or remove names in it, so it can change
  // nothing there and takes no lock. Refused: the lock cannot be taken
  // (see Why()); a run then changes nothing.
  enum class Outcome { Taken, Busy, NotNeeded, Refused };
  enum class Problem {
    None,
    Foreign,      // kLockFileName holds something else (left as it is)
    Unsupported,  // the file system takes no lock there
    Failed        // another failure (Code())
  };
  DirLock() = default;
  DirLock(const DirLock&) = delete;
  DirLock& operator=(const DirLock&) = delete;
  ~DirLock() { Release(); }
  // Try(): takes the lock if nobody holds it; no result is left in any
  // case. Counted and injectable (an injected failure makes it Refused,
  // Failed, with the injected code).
  Outcome Try(std::string_view dir);
  // Wait(): waits until the lock is free and takes it (never Busy).
  Outcome Wait(std::string_view dir);
  // Look(): what Try() would meet, without taking, making or waiting for
  // anything (for the dry runs): Refused (with Why()) or NotNeeded as
  // Try() would say; else Taken, which here means only that nothing stands
  // in the way (the lock may be free or held by another run). Not counted.
  Outcome Look(std::string_view dir);
  void Release();
  bool Held() const { return handle_ != kNoFile; }
  Problem Why() const { return problem_; }
  int Code() const { return code_; }

 private:
  Outcome Take(std::string_view dir, bool wait);
  // Judge(): the outcome of a backend's answer other than success.
  Outcome Judge(int code);
  FileHandle handle_ = kNoFile;
  Problem problem_ = Problem::None;
  int code_ = 0;
};

}  // namespace platform
