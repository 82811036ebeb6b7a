// The POSIX file backend: names of the program's form resolved on a
// case-sensitive file system, and the file calls behind fs_backend.h.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/name_list.h"
#include "base/run_errors.h"
#include "platform/fs_backend.h"
#include "platform/io_result.h"
#include "platform/posix/files_posix.h"

namespace platform::backend {

namespace {

// A name holding a NUL byte cannot be handed to the system without cutting
// it, which would name another file; such a name names no file at all.
bool Usable(const std::string& native) {
  return native.find('\0') == std::string::npos;
}

// The entry names of one directory, read once and kept while the directory
// is unchanged: its identity and modification time are what they were when
// it was read or when this program last changed it (changes of ours are
// applied to the listing as they are made).
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec mtime = {};
  NameList names;
};

struct ListingCache {
  std::unordered_map<std::string, Listing> dirs;
  uint64_t reads = 0;
  uint64_t readNs = 0;  // time spent in those reads
};

ListingCache& Cache() {
  static ListingCache cache;
  return cache;
}

bool SameStamp(const struct stat& st, const Listing& l) {
  return st.st_dev == l.dev && st.st_ino == l.ino && st.st_mtim.tv_sec == l.mtime.tv_sec &&
         st.st_mtim.tv_nsec == l.mtime.tv_nsec;
}

void Stamp(const struct stat& st, Listing& l) {
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.mtime = st.st_mtim;
}

// ListingOf(): the listing of `dir` ("." for the current directory), read
// again when the directory changed; null when it cannot be read.
const Listing* ListingOf(const std::string& dir) {
  ListingCache& cache = Cache();
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    cache.dirs.erase(dir);
    return nullptr;
  }
  const auto it = cache.dirs.find(dir);
  if (it != cache.dirs.end() && SameStamp(st, it->second)) return &it->second;
  const auto started = std::chrono::steady_clock::now();
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    cache.dirs.erase(dir);
    return nullptr;
  }
  ++cache.reads;
  Listing l;
  Stamp(st, l);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    l.names.Append(entry);
  }
  ::closedir(d);
  cache.readNs += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now() - started)
                                            .count());
  return &(cache.dirs[dir] = std::move(l));
}

// The entry of `dir` that equals `name` without regard to (ASCII) case; of
// several, the one that sorts first byte-wise. Empty when there is none.
std::string FindCaseless(const std::string& dir, std::string_view name) {
  const Listing* l = ListingOf(dir);
  if (!l) return {};
  const auto found = l->names.FindCaseless(name);
  return found ? std::string(*found) : std::string();
}

// The directory part of a native name (with its separator), "" for none.
std::string Parent(const std::string& native) {
  size_t end = native.size();
  while (end > 1 && native[end - 1] == '/') --end;  // "cfg/" is about "cfg"
  const size_t cut = native.find_last_of('/', end - 1);
  if (end == 0 || cut == std::string::npos) return {};
  return native.substr(0, cut + 1);
}

// The directory key and last component of a native name, as the lookup
// uses them.
std::pair<std::string, std::string> Split(const std::string& native) {
  std::string dir = Parent(native);
  std::string name = native.substr(dir.size());
  while (!name.empty() && name.back() == '/') name.pop_back();
  return {dir.empty() ? std::string(".") : dir, name};
}

// Before(): the state of the directory of `native` before a change of
// ours; After(): applies the change to its listing when nobody else changed
// the directory in between, else drops the listing.
struct DirState {
  std::string dir;
  std::string name;
  bool known = false;
};

DirState Before(const std::string& native) {
  DirState d;
  std::tie(d.dir, d.name) = Split(native);
  const auto it = Cache().dirs.find(d.dir);
  struct stat st;
  d.known =
      it != Cache().dirs.end() && ::stat(d.dir.c_str(), &st) == 0 && SameStamp(st, it->second);
  return d;
}

void After(const DirState& d, bool present) {
  auto& dirs = Cache().dirs;
  const auto it = dirs.find(d.dir);
  if (it == dirs.end()) return;
  struct stat st;
  if (!d.known || ::stat(d.dir.c_str(), &st) != 0) {
    dirs.erase(it);
    return;
  }
  if (present)
    it->second.names.Add(d.name);
  else
    it->second.names.Remove(d.name);
  Stamp(st, it->second);
}

bool IsDirectory(const std::string& native) {
  struct stat st;
  return ::stat(native.empty() ? "." : native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The run-time error of a failed call on `native`: a missing entry is 2
// when its directory exists and 3 ("Path not found") when it does not.
int Failure(int err, const std::string& native) {
  if (err == ENOENT)
    return IsDirectory(Parent(native)) ? run_error::kFileNotFound : run_error::kPathNotFound;
  return MapErrno(err);
}

int Errno(const std::string& native) {
  return Failure(errno, native);
}

// IdOf(): the identity of a file and when its bytes were last written.
FileId IdOf(const struct stat& st) {
  const auto sec = static_cast<uint64_t>(st.st_mtim.tv_sec);
  const auto nsec = static_cast<uint64_t>(st.st_mtim.tv_nsec);
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                sec * 1000000000u + nsec};
}

}  // namespace

namespace {

// SlashPath(): the name without a leading drive letter (it has no meaning
// here; the rest stays as it is) and with "/" for every separator.
std::string SlashPath(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.remove_prefix(2);
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

std::string NativeName(std::string_view name) {
  std::string path = SlashPath(name);
  if (path.empty()) return path;

  const bool absolute = path.front() == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string> parts;
  for (size_t pos = 0; pos <= path.size();) {
    const size_t next = std::min(path.find('/', pos), path.size());
    if (next > pos) parts.push_back(path.substr(pos, next - pos));
    pos = next + 1;
  }

  // Each component is taken under its exact name when that exists, else as
  // the entry that matches it without regard to case. Once a component is
  // missing altogether the rest is kept as given.
  std::string out = absolute ? "/" : "";
  bool resolving = Usable(path);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (resolving && part != "." && part != "..") {
      struct stat st;
      const std::string exact = out + part;
      if (::lstat(exact.c_str(), &st) != 0) {
        std::string found;
        if (errno == ENOENT) found = FindCaseless(out.empty() ? "." : out, part);
        if (found.empty())
          resolving = false;
        else
          part = found;
      }
    }
    out += part;
    if (i + 1 < parts.size() || trailing) out += '/';
  }
  return out;
}

std::string NativeNameForNew(std::string_view name) {
  std::string path = SlashPath(name);
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return path;
  return NativeName(std::string_view(path).substr(0, cut + 1)) + path.substr(cut + 1);
}

void Init() {
  // A write past the file-size limit then fails with EFBIG (a disk write
  // error) instead of ending the process.
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
  // The lease test of HeldElsewhere() is taken and given back at once; an
  // open by another process in between would break it with SIGIO, whose
  // default action ends the process.
  ::sigaction(SIGIO, &sa, nullptr);
}

int Open(const std::string& native, const OpenFlags& flags, FileHandle& out) {
  out = kNoFile;
  if (!Usable(native)) return run_error::kPathNotFound;
  int mode = flags.read && flags.write ? O_RDWR : flags.write ? O_WRONLY : O_RDONLY;
  // O_NONBLOCK only for the open itself: a FIFO without a writer must not
  // hold the program up.
  mode |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (flags.create) mode |= O_CREAT;
  if (flags.truncate) mode |= O_TRUNC;
  if (flags.create && flags.exclusive) mode |= O_EXCL | O_NOFOLLOW;
  if (flags.append) mode |= O_APPEND;
  const DirState dir = flags.create ? Before(native) : DirState{};
  int fd;
  do {
    // A file created exclusively starts private to its owner: it is the
    // new file of a conversion, which gets the old file's permissions
    // once it is written.
    fd = ::open(native.c_str(), mode, flags.exclusive ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Errno(native);
  if (flags.create) After(dir, true);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return run_error::kAccessDenied;  // a directory is not a file
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  out = fd;
  return 0;
}

int Read(FileHandle h, void* buf, int64_t size, int64_t& got) {
  got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < size) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(size - got, 1 << 30));
    const ssize_t n = ::read(static_cast<int>(h), p + got, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno);
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int Write(FileHandle h, const void* buf, int64_t size) {
  const auto* p = static_cast<const char*>(buf);
  int64_t done = 0;
  while (done < size) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(size - done, 1 << 30));
    const ssize_t n = ::write(static_cast<int>(h), p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno);
    }
    if (n == 0) return run_error::kDiskWrite;
    done += n;
  }
  return 0;
}

int Seek(FileHandle h, int64_t pos) {
  if (::lseek(static_cast<int>(h), static_cast<off_t>(pos), SEEK_SET) < 0) return MapErrno(errno);
  return 0;
}

int Tell(FileHandle h, int64_t& pos) {
  const off_t p = ::lseek(static_cast<int>(h), 0, SEEK_CUR);
  if (p < 0) return MapErrno(errno);
  pos = p;
  return 0;
}

int Size(FileHandle h, int64_t& size) {
  struct stat st;
  if (::fstat(static_cast<int>(h), &st) != 0) return MapErrno(errno);
  size = st.st_size;
  return 0;
}

int Sync(FileHandle h) {
  // Pipes and character devices cannot be synced and have nothing to sync.
  if (::fsync(static_cast<int>(h)) != 0 && errno != EINVAL && errno != EROFS)
    return MapErrno(errno);
  return 0;
}

int Close(FileHandle h) {
  // On Linux the descriptor is gone even when close reports EINTR.
  if (::close(static_cast<int>(h)) != 0 && errno != EINTR) return MapErrno(errno);
  return 0;
}

int Erase(const std::string& native) {
  if (!Usable(native)) return run_error::kPathNotFound;
  const DirState dir = Before(native);
  if (::unlink(native.c_str()) != 0) return Errno(native);
  After(dir, false);
  return 0;
}

namespace {

int RenameFailure(int err, const std::string& from, const std::string& to) {
  if (err == ENOENT) {
    struct stat st;
    return Failure(err, ::lstat(from.c_str(), &st) == 0 ? to : from);
  }
  return MapErrno(err);
}

}  // namespace

int Rename(const std::string& from, const std::string& to) {
  if (!Usable(from) || !Usable(to)) return run_error::kPathNotFound;
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  const DirState fromDir = Before(from);
  const DirState toDir = Before(to);
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0) {
    After(fromDir, false);
    After(toDir, true);
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return RenameFailure(errno, from, to);
#endif
  return RenameByLink(from, to);
}

int RenameByLink(const std::string& from, const std::string& to) {
  if (!Usable(from) || !Usable(to)) return run_error::kPathNotFound;
  // The listings of both directories are read afresh after this.
  Cache().dirs.erase(Split(from).first);
  Cache().dirs.erase(Split(to).first);
  if (::link(from.c_str(), to.c_str()) != 0) return RenameFailure(errno, from, to);
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return MapErrno(err);
  }
  return 0;
}

namespace {

// Describe(): an entry as the file search reports it, from its status.
// LastComponent(): the last name component of a native name, trailing
// separators left out ("/" for the root itself).
std::string LastComponent(const std::string& native) {
  size_t end = native.size();
  while (end > 1 && native[end - 1] == '/') --end;
  const size_t cut = native.find_last_of('/', end == 0 ? 0 : end - 1);
  return cut == std::string::npos || end == 1 ? native.substr(0, end)
                                              : native.substr(cut + 1, end - cut - 1);
}

void Describe(const std::string& native, const struct stat& st, EntryInfo& out) {
  out.name = LastComponent(native);
  if (S_ISDIR(st.st_mode))
    out.attr = attr::kDirectory;
  else if (S_ISREG(st.st_mode))
    out.attr = attr::kArchive;
  else
    out.attr = attr::kSysFile;
  if (!out.name.empty() && out.name[0] == '.' && out.name != "." && out.name != "..")
    out.attr |= attr::kHidden;
  if (!(st.st_mode & S_IWUSR)) out.attr |= attr::kReadOnly;
  out.id = IdOf(st);
  out.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

int Stat(const std::string& native, EntryInfo& out) {
  out = EntryInfo{};
  if (!Usable(native)) return run_error::kPathNotFound;
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) {
    // A symbolic link that leads nowhere (its target missing, or a loop) is
    // an entry of its own: it holds its name, so it is reported as a system
    // file of size 0 with the identity of the link itself.
    const int err = errno;
    const bool nowhere = err == ENOENT || err == ENOTDIR || err == ELOOP;
    if (!nowhere || ::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return Failure(err, native);
  }
  Describe(native, st, out);
  return 0;
}

int StatEntry(const std::string& native, EntryInfo& out) {
  out = EntryInfo{};
  if (!Usable(native)) return run_error::kPathNotFound;
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0) return Errno(native);
  Describe(native, st, out);
  return 0;
}

int OwnFiles(const std::string& nativePrefix, size_t length, std::vector<std::string>& out) {
  out.clear();
  if (!Usable(nativePrefix)) return run_error::kPathNotFound;
  const std::string parent = Parent(nativePrefix);
  const std::string dir = parent.empty() ? std::string(".") : parent;
  const std::string stem = nativePrefix.substr(parent.size());
  struct stat d;
  if (::stat(dir.c_str(), &d) != 0) return errno == ENOENT ? run_error::kPathNotFound : Errno(dir);
  // A directory that may be searched but not read shows no names: nothing
  // of ours can be found there.
  const Listing* l = ListingOf(dir);
  if (!l) return 0;
  const uid_t me = ::geteuid();
  for (std::string& name : l->names.StartingWith(stem, length)) {
    // Looked at without following: only a regular file made by this user
    // or by the directory's owner (who may remove any entry of it anyway)
    // counts; a symbolic link, a FIFO, a directory or another user's file
    // is none of ours.
    struct stat st;
    const std::string path = parent + name;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_uid != me && st.st_uid != d.st_uid) continue;
    out.push_back(std::move(name));
  }
  return 0;
}

int RandomBytes(void* buf, size_t size) {
  auto* p = static_cast<uint8_t*>(buf);
  while (size > 0) {
    const size_t chunk = std::min<size_t>(size, 256);  // getentropy's limit
    if (::getentropy(p, chunk) != 0) return MapErrno(errno);
    p += chunk;
    size -= chunk;
  }
  return 0;
}

namespace {

void Describe(const struct stat& st, EntryLook& out) {
  out.id = IdOf(st);
  out.kind = S_ISREG(st.st_mode)   ? EntryLook::Kind::File
             : S_ISLNK(st.st_mode) ? EntryLook::Kind::Link
             : S_ISDIR(st.st_mode) ? EntryLook::Kind::Directory
                                   : EntryLook::Kind::Other;
  out.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  out.owner = static_cast<int64_t>(st.st_uid);
}

}  // namespace

int Look(const std::string& native, bool follow, EntryLook& out) {
  out = EntryLook{};
  if (!Usable(native)) return run_error::kPathNotFound;
  struct stat st;
  if ((follow ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) != 0)
    return Errno(native);
  out.name = LastComponent(native);
  Describe(st, out);
  return 0;
}

int LookAtHandle(FileHandle h, EntryLook& out) {
  out = EntryLook{};
  struct stat st;
  if (::fstat(static_cast<int>(h), &st) != 0) return MapErrno(errno);
  Describe(st, out);
  return 0;
}

int64_t ProcessUser() {
  return static_cast<int64_t>(::geteuid());
}

int64_t SuperUser() {
  return 0;
}

int SetAttr(const std::string& native, uint8_t attributes) {
  if (!Usable(native)) return run_error::kPathNotFound;
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return Errno(native);
  mode_t mode = st.st_mode & 07777;
  if (attributes & attr::kReadOnly)
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  return ::chmod(native.c_str(), mode) == 0 ? 0 : Errno(native);
}

int MakeDir(const std::string& native) {
  if (!Usable(native)) return run_error::kPathNotFound;
  const DirState dir = Before(native);
  if (::mkdir(native.c_str(), 0777) == 0) {
    After(dir, true);
    return 0;
  }
  return errno == ENOENT ? 3 : MapErrno(errno);
}

int ChangeDir(const std::string& native) {
  if (!Usable(native)) return run_error::kPathNotFound;
  if (::chdir(native.c_str()) == 0) return 0;
  return errno == ENOENT ? 3 : MapErrno(errno);
}

int CurrentDir(std::string& out) {
  std::vector<char> buf(256);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return MapErrno(errno);
    buf.resize(buf.size() * 2);
  }
  out = buf.data();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return 0;
}

int DiskFree(const std::string& native, int64_t& bytes) {
  if (!Usable(native)) return run_error::kPathNotFound;
  struct statvfs vfs;
  if (::statvfs(native.c_str(), &vfs) != 0) return Errno(native);
  const unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  const unsigned long long blocks = vfs.f_bavail;
  bytes = unit != 0 && blocks > static_cast<unsigned long long>(INT64_MAX) / unit
              ? INT64_MAX
              : static_cast<int64_t>(blocks * unit);
  return 0;
}

int SyncDir(const std::string& native) {
  if (!Usable(native)) return run_error::kPathNotFound;
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? 3 : MapErrno(errno);
  int code = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) code = MapErrno(errno);
  ::close(fd);
  return code;
}

int Link(const std::string& from, const std::string& to) {
  if (!Usable(from) || !Usable(to)) return run_error::kPathNotFound;
  // The link is made to the name itself: a symbolic link gets a second
  // name as a symbolic link, as a rename would have moved it.
  const DirState dir = Before(to);
  if (::link(from.c_str(), to.c_str()) == 0) {
    After(dir, true);
    return 0;
  }
  switch (errno) {
    // EPERM: no links on this file system, or the protected-link rules
    // (a file of another user that this one may not both read and write).
    // Either way the backup is made by the rename path; whether this
    // process may do that was checked before (CanReplace).
    case EPERM:
    case EOPNOTSUPP:  // (ENOTSUP has the same value on Linux)
    case ENOSYS:
    case EXDEV:
    case EMLINK:
      return kLinkUnsupported;
    default:
      return RenameFailure(errno, from, to);
  }
}

int Replace(const std::string& from, const std::string& to) {
  if (!Usable(from) || !Usable(to)) return run_error::kPathNotFound;
  struct stat st;
  if ((::stat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ||
      (::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return run_error::kAccessDenied;
  // rename() takes the place of an existing target in one step.
  const DirState fromDir = Before(from);
  const DirState toDir = Before(to);
  if (::rename(from.c_str(), to.c_str()) != 0) return RenameFailure(errno, from, to);
  After(fromDir, false);
  After(toDir, true);
  return 0;
}

int CanReplace(const std::string& native) {
  if (!Usable(native)) return run_error::kPathNotFound;
  // Names are made in the directory and removed again: write and search
  // permission for the effective ids, on a file system that may be written.
  const std::string parent = Parent(native);
  const std::string dir = parent.empty() ? std::string(".") : parent;
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return errno == EACCES || errno == EROFS || errno == EPERM ? run_error::kAccessDenied : 0;
  // Under the sticky bit an entry may be replaced, moved or removed only by
  // the owner of the entry or of the directory. The backup name is a second
  // name of the same file (or the file moved), so it falls under the same
  // rule. Root passes (it may do so anyway).
  struct stat d;
  struct stat f;
  if (::stat(dir.c_str(), &d) != 0 || !(d.st_mode & S_ISVTX)) return 0;
  if (::lstat(native.c_str(), &f) != 0) return 0;
  const uid_t me = ::geteuid();
  if (me == 0 || f.st_uid == me || d.st_uid == me) return 0;
  return run_error::kAccessDenied;
}

int Identity(FileHandle h, FileId& id, int64_t& size) {
  struct stat st;
  if (::fstat(static_cast<int>(h), &st) != 0) return MapErrno(errno);
  id = IdOf(st);
  size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  return 0;
}

int HeldElsewhere(FileHandle h, const std::string& /*native*/, bool& held) {
  held = false;
#if defined(__linux__)
  const int fd = static_cast<int>(h);
  // A write lease is granted only while no other descriptor has the file
  // open; it is given back at once.
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return 0;
  }
  // EAGAIN and EBUSY: open elsewhere. Anything else (a file system without
  // leases, a file of another owner without the right to lease it): the
  // platform cannot tell.
  held = errno == EAGAIN || errno == EBUSY;
#else
  (void)h;
#endif
  return 0;
}

namespace {

// KeptMode(): the mode bits a new file gets from the old file's: all of
// them, the sticky bit included, except set-user-ID and set-group-ID
// wherever any execute bit is set (the new file's bytes are not the ones
// that were given those rights).
mode_t KeptMode(mode_t old) {
  mode_t mode = old & 07777;
  if (mode & (S_IXUSR | S_IXGRP | S_IXOTH)) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  return mode;
}

#if defined(__linux__)
// Reads a list or a value with the size-then-fill calls of the extended
// attribute interface; false (errno set) when it cannot be read.
template <typename Call>
bool ReadSized(std::vector<char>& buf, Call call) {
  for (int tries = 0; tries < 8; ++tries) {
    const ssize_t need = call(nullptr, 0);
    if (need < 0) return false;
    buf.resize(static_cast<size_t>(need));
    if (need == 0) return true;
    const ssize_t got = call(buf.data(), buf.size());
    if (got >= 0) {
      buf.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grown in between: asked again
  }
  errno = ERANGE;
  return false;
}

// CopyExtendedAttributes(): every extended attribute of the open file
// `from` goes to the open file `to`, after its mode, so that the access
// ACL (system.posix_acl_access) and its mask stand as they were. File
// capabilities (security.capability) are rights like the set-id bits and
// are never carried. The first refusal is noted in `notKept`.
void CopyExtendedAttributes(int from, int to, std::string& notKept) {
  auto refused = [&notKept](int err) {
    if (notKept.empty()) notKept = std::strerror(err);
  };
  std::vector<char> names;
  if (!ReadSized(names, [from](char* b, size_t n) { return ::flistxattr(from, b, n); })) {
    if (errno != ENOTSUP) refused(errno);  // a file system without them has none
    return;
  }
  std::vector<char> value, present;
  for (size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const size_t len = ::strnlen(name, names.size() - at);
    at += len + 1;
    if (len == 0 || std::string_view(name, len) == "security.capability") continue;
    const std::string key(name, len);
    if (!ReadSized(value,
                   [&](char* b, size_t n) { return ::fgetxattr(from, key.c_str(), b, n); })) {
      if (errno != ENODATA) refused(errno);  // (removed in between)
      continue;
    }
    // What the new file holds already (a security label given at its
    // creation) is not set again: that might need rights it does not.
    if (ReadSized(present, [&](char* b, size_t n) { return ::fgetxattr(to, key.c_str(), b, n); }) &&
        present == value)
      continue;
    if (::fsetxattr(to, key.c_str(), value.data(), value.size(), 0) != 0) refused(errno);
  }
}
#endif

}  // namespace

int CopyPermissions(FileHandle fromHandle, FileHandle toHandle, const std::string&,
                    std::string& notKept) {
  notKept.clear();
  const int from = static_cast<int>(fromHandle);
  const int fd = static_cast<int>(toHandle);
  // Everything comes from the open old file: a name looked up again might
  // meanwhile stand for another file (a link to a set-user-ID program).
  struct stat st;
  if (::fstat(from, &st) != 0) return MapErrno(errno);
  // Owner and group first (a change of owner may clear the set-id bits);
  // where the owner cannot be given, at least the group, where that fails
  // too the file stays ours.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // the file stays ours
  }
  if (::fchmod(fd, KeptMode(st.st_mode)) != 0 && errno != EPERM && errno != EOPNOTSUPP &&
      errno != EROFS)
    return MapErrno(errno);
#if defined(__linux__)
  CopyExtendedAttributes(from, fd, notKept);
#endif
  return 0;
}

void StartFlush(FileHandle h, int64_t offset, int64_t length) {
#if defined(__linux__)
  ::sync_file_range(static_cast<int>(h), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
#else
  (void)h;
  (void)offset;
  (void)length;
#endif
}

namespace {

// The lock file of a directory. It lives while a run holds it: the run that
// takes it removes it before it lets go (a run that finds the name gone
// after its lock was granted takes the lock afresh); one left by a killed
// run is taken and removed by the next. It is an empty file with no
// second name, readable and writable only by those who may change the
// directory: a write lock needs a descriptor open for writing, and one who
// may only read the directory cannot open it even for reading, so holds no
// lock of any kind on it.
constexpr char kLockName[] = "tolupd.lck";
// A name that keeps changing under a run (another user renaming entries
// in and out) ends the attempts after this many.
constexpr int kLockAttempts = 64;

struct HeldLock {
  int dirFd = -1;
  std::string path;  // the lock file's native name, for the listing cache
  pid_t taker = 0;   // the process that took it (a forked copy only closes it)
};

std::unordered_map<int, HeldLock>& HeldLocks() {
  static std::unordered_map<int, HeldLock> held;
  return held;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// LockFileOf(): whether `st` is a lock file a run of this program may
// take and remove: an empty file with one name, owned by this user (or,
// for root, by the directory's owner, whom root's runs give it).
bool LockFileOf(const struct stat& st, const struct stat& dir) {
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size != 0) return false;
  const uid_t me = ::geteuid();
  return st.st_uid == me || (me == 0 && st.st_uid == dir.st_uid);
}

// GiveLockFile(): a lock file just made gets the directory's owner and
// group where this process may give them, and read and write permission
// for each class of users the directory lets write (and for no other).
void GiveLockFile(int fd, const struct stat& dir) {
  if (::geteuid() == 0) {
    if (::fchown(fd, dir.st_uid, dir.st_gid) != 0) {
      // it stays root's: root's runs can take it, and it is removed at the end
    }
  } else if (::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {
    // not a member of the directory's group: the group stays ours
  }
  mode_t mode = S_IRUSR | S_IWUSR;
  if (dir.st_mode & S_IWGRP) mode |= S_IRGRP | S_IWGRP;
  if (dir.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
  ::fchmod(fd, mode);
}

// WriteLock(): an open-file-description write lock on the whole file
// (it goes with the descriptor, so a process that dies leaves none).
int WriteLock(int fd, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
#if defined(F_OFD_SETLK)
  const int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
#else
  const int cmd = wait ? F_SETLKW : F_SETLK;
#endif
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return kLockBusy;
    return kLockUnsupported;
  }
}

// LockOpenFailure(): what a refused open of an existing lock name means:
// a name this process cannot use as its lock (kLockForeign), or a failure.
int LockOpenFailure(int err) {
  return err == EACCES || err == EPERM || err == ELOOP || err == EISDIR || err == ENXIO ||
                 err == ETXTBSY || err == EWOULDBLOCK
             ? kLockForeign
             : MapErrno(err);
}

// LockQuery(): whether the file system takes write locks on the open file
// `fd`, asked without taking one (0, else kLockUnsupported).
int LockQuery(int fd) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
#if defined(F_OFD_GETLK)
  constexpr int kCmd = F_OFD_GETLK;
#else
  constexpr int kCmd = F_GETLK;
#endif
  while (::fcntl(fd, kCmd, &fl) != 0) {
    if (errno != EINTR) return kLockUnsupported;
  }
  return 0;
}

// OpenLockFile(): the lock file of the directory `dirFd`, opened for
// reading and writing without following a link, made when it is missing.
// kLockForeign when the name holds anything else; -1 (with nothing open)
// when the name changed while it was opened, so it is tried again.
int OpenLockFile(int dirFd, const struct stat& dir, const std::string& path, int& out) {
  out = -1;
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  struct stat seen;
  if (::fstatat(dirFd, kLockName, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    // Only a plain file with one name is opened at all: a FIFO, a device,
    // a directory, a link or a second name of another file is left alone.
    if (!S_ISREG(seen.st_mode) || seen.st_nlink != 1) return kLockForeign;
    const int fd = ::openat(dirFd, kLockName, kFlags);
    if (fd < 0) {
      if (errno == ENOENT || errno == EINTR) return -1;
      return LockOpenFailure(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !SameFile(st, seen)) {
      ::close(fd);
      return -1;
    }
    out = fd;
    return 0;
  }
  if (errno != ENOENT) return MapErrno(errno);
  const DirState listing = Before(path);
  const int fd = ::openat(dirFd, kLockName, kFlags | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    if (errno == EEXIST || errno == EINTR) return -1;
    return errno == EACCES || errno == EPERM || errno == EROFS ? run_error::kAccessDenied
                                                               : MapErrno(errno);
  }
  After(listing, true);
  GiveLockFile(fd, dir);
  out = fd;
  return 0;
}

// UnlinkLockFile(): removes the lock file `fd` of the directory `dirFd`
// under its name when the name still holds it and it is one of a run of
// ours (see LockFileOf); any other entry is left where it is. Only calls
// that are safe in a signal handler.
bool UnlinkLockFile(int fd, int dirFd) {
  struct stat st, dir, named;
  if (::fstat(fd, &st) != 0 || ::fstat(dirFd, &dir) != 0 ||
      ::fstatat(dirFd, kLockName, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(st, named) ||
      !LockFileOf(named, dir))
    return false;
  return ::unlinkat(dirFd, kLockName, 0) == 0;
}

// The lock held last, for a process that ends by a signal.
volatile sig_atomic_t g_lockFd = -1;
volatile sig_atomic_t g_lockDirFd = -1;
volatile sig_atomic_t g_lockTaker = 0;

void DropLockFile(int fd, const HeldLock& held) {
  if (held.taker != ::getpid()) return;
  const DirState listing = Before(held.path);
  if (UnlinkLockFile(fd, held.dirFd)) After(listing, false);
}

}  // namespace

namespace {

// OpenLockDir(): the directory of a lock, opened for reaching the lock
// file (`dirFd`, `dir`); the run-time error where it is missing or this
// process may not make names in it (a run that can change nothing there
// has no lock to take, and its turns say what stops them).
int OpenLockDir(const std::string& native, int& dirFd, struct stat& dir) {
  do {
#if defined(O_PATH)
    // Search permission is enough to reach the lock file: a directory that
    // may not be listed (mode 0333) is locked like any other.
    dirFd = ::open(native.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    dirFd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  } while (dirFd < 0 && errno == EINTR);
  if (dirFd < 0) return Errno(native);
  if (::fstat(dirFd, &dir) != 0 ||
      ::faccessat(AT_FDCWD, native.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int err = errno;
    ::close(dirFd);
    dirFd = -1;
    return err == EACCES || err == EPERM || err == EROFS ? run_error::kAccessDenied : MapErrno(err);
  }
  return 0;
}

}  // namespace

int LookLock(const std::string& native) {
  if (!Usable(native)) return run_error::kPathNotFound;
  int dirFd = -1;
  struct stat dir;
  if (const int code = OpenLockDir(native, dirFd, dir)) return code;
  int code = 0;
  struct stat seen;
  if (::fstatat(dirFd, kLockName, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    // As OpenLockFile() judges the name; opened, but never locked.
    if (!S_ISREG(seen.st_mode) || seen.st_nlink != 1) {
      code = kLockForeign;
    } else {
      const int fd =
          ::openat(dirFd, kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        code = errno == ENOENT ? 0 : LockOpenFailure(errno);
      } else {
        code = LockQuery(fd);
        ::close(fd);  // an open-file-description lock of another run stays
      }
    }
  } else if (errno != ENOENT) {
    code = MapErrno(errno);
  }
  ::close(dirFd);
  return code;
}

int LockDir(const std::string& native, bool wait, FileHandle& out) {
  out = kNoFile;
  if (!Usable(native)) return run_error::kPathNotFound;
  int dirFd = -1;
  struct stat dir;
  if (const int code = OpenLockDir(native, dirFd, dir)) return code;
  const std::string path = (native.back() == '/' ? native : native + "/") + kLockName;
  int code = kLockForeign;
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    int fd = -1;
    code = OpenLockFile(dirFd, dir, path, fd);
    if (code == -1) continue;
    if (code != 0) break;
    code = WriteLock(fd, wait);
    struct stat st, named;
    // The lock counts only while the name holds the file locked: a run
    // that held it may have removed it before it let go.
    if (code == 0 &&
        (::fstat(fd, &st) != 0 || ::fstatat(dirFd, kLockName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
         !SameFile(st, named))) {
      ::close(fd);
      code = kLockForeign;
      continue;
    }
    if (code != 0) {
      ::close(fd);
      break;
    }
    HeldLocks()[fd] = HeldLock{dirFd, path, ::getpid()};
    g_lockTaker = static_cast<sig_atomic_t>(::getpid());
    g_lockDirFd = dirFd;
    g_lockFd = fd;
    out = fd;
    return 0;
  }
  ::close(dirFd);
  return code;
}

void UnlockDir(FileHandle h) {
  const int fd = static_cast<int>(h);
  auto& held = HeldLocks();
  const auto it = held.find(fd);
  if (it != held.end()) {
    if (g_lockFd == fd) g_lockFd = -1;
    // Removed while still locked, so no run takes a lock on a file that
    // is on its way out without seeing it gone.
    DropLockFile(fd, it->second);
    ::close(it->second.dirFd);
    held.erase(it);
  }
  ::close(fd);  // closing the descriptor gives the lock back
}

void DropLockFileAtEnd() {
  const int fd = g_lockFd;
  if (fd < 0 || g_lockTaker != static_cast<sig_atomic_t>(::getpid())) return;
  g_lockFd = -1;
  UnlinkLockFile(fd, g_lockDirFd);
}

uint64_t DirectoryReads() {
  return Cache().reads;
}

uint64_t DirectoryReadNs() {
  return Cache().readNs;
}

void Crash() {
  ::_exit(137);
}

}  // namespace platform::backend
