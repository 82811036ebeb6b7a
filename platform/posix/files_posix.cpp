// The POSIX file backend: names of the program's form resolved on a
// case-sensitive file system, and the file calls behind fs_backend.h.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs_backend.h"
#include "platform/iores.h"
#include "platform/posix/files_posix.h"

namespace platform::backend {

namespace {

// A name holding a NUL byte cannot be handed to the system without cutting
// it, which would name another file; such a name names no file at all.
bool Usable(const std::string& native) {
  return native.find('\0') == std::string::npos;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameCaseless(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The entry of `dir` that equals `name` without regard to (ASCII) case; of
// several, the one that sorts first byte-wise. Empty when there is none.
std::string FindCaseless(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (SameCaseless(entry, name) && (best.empty() || entry < best)) best.assign(entry);
  }
  ::closedir(d);
  return best;
}

// The directory part of a native name (with its separator), "" for none.
std::string Parent(const std::string& native) {
  size_t end = native.size();
  while (end > 1 && native[end - 1] == '/') --end;  // "cfg/" is about "cfg"
  const size_t cut = native.find_last_of('/', end - 1);
  if (end == 0 || cut == std::string::npos) return {};
  return native.substr(0, cut + 1);
}

bool IsDirectory(const std::string& native) {
  struct stat st;
  return ::stat(native.empty() ? "." : native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The run-time error of a failed call on `native`: a missing entry is 2
// when its directory exists and 3 ("Path not found") when it does not.
int Failure(int err, const std::string& native) {
  if (err == ENOENT) return IsDirectory(Parent(native)) ? 2 : 3;
  return MapErrno(err);
}

int Errno(const std::string& native) {
  return Failure(errno, native);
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
}

int Open(const std::string& native, const OpenFlags& flags, FileHandle& out) {
  out = kNoFile;
  if (!Usable(native)) return 3;
  int mode = flags.read && flags.write ? O_RDWR : flags.write ? O_WRONLY : O_RDONLY;
  // O_NONBLOCK only for the open itself: a FIFO without a writer must not
  // hold the program up.
  mode |= O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (flags.create) mode |= O_CREAT;
  if (flags.truncate) mode |= O_TRUNC;
  if (flags.create && flags.exclusive) mode |= O_EXCL;
  if (flags.append) mode |= O_APPEND;
  int fd;
  do {
    fd = ::open(native.c_str(), mode, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Errno(native);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return 5;  // a directory is not a file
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
    if (n == 0) return 101;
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
  if (!Usable(native)) return 3;
  return ::unlink(native.c_str()) == 0 ? 0 : Errno(native);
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
  if (!Usable(from) || !Usable(to)) return 3;
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return RenameFailure(errno, from, to);
#endif
  return RenameByLink(from, to);
}

int Replace(const std::string& from, const std::string& to) {
  if (!Usable(from) || !Usable(to)) return 3;
  struct stat st;
  if ((::stat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ||
      (::stat(to.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return 5;
  // rename() takes the place of an existing target in one step.
  if (::rename(from.c_str(), to.c_str()) != 0) return RenameFailure(errno, from, to);
  return 0;
}

int RenameByLink(const std::string& from, const std::string& to) {
  if (!Usable(from) || !Usable(to)) return 3;
  if (::link(from.c_str(), to.c_str()) != 0) return RenameFailure(errno, from, to);
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return MapErrno(err);
  }
  return 0;
}

int Stat(const std::string& native, EntryInfo& out) {
  out = EntryInfo{};
  if (!Usable(native)) return 3;
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return Errno(native);
  size_t end = native.size();
  while (end > 1 && native[end - 1] == '/') --end;
  const size_t cut = native.find_last_of('/', end == 0 ? 0 : end - 1);
  out.name = cut == std::string::npos || end == 1 ? native.substr(0, end)
                                                  : native.substr(cut + 1, end - cut - 1);
  if (S_ISDIR(st.st_mode))
    out.attr = attr::kDirectory;
  else if (S_ISREG(st.st_mode))
    out.attr = attr::kArchive;
  else
    out.attr = attr::kSysFile;
  if (!out.name.empty() && out.name[0] == '.' && out.name != "." && out.name != "..")
    out.attr |= attr::kHidden;
  if (!(st.st_mode & S_IWUSR)) out.attr |= attr::kReadOnly;
  out.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  return 0;
}

int SetAttr(const std::string& native, uint8_t attributes) {
  if (!Usable(native)) return 3;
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
  if (!Usable(native)) return 3;
  if (::mkdir(native.c_str(), 0777) == 0) return 0;
  return errno == ENOENT ? 3 : MapErrno(errno);
}

int ChangeDir(const std::string& native) {
  if (!Usable(native)) return 3;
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
  if (!Usable(native)) return 3;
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
  if (!Usable(native)) return 3;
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

}  // namespace platform::backend
