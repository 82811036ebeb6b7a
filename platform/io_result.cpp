// The I/O result convention and the two tables that turn operating-system
// error codes into run-time error numbers.
#include "platform/io_result.h"
#include "base/run_errors.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

struct IoState {
  int code = 0;
  std::string file;
};

IoState& State() {
  static IoState state;
  return state;
}

struct ErrnoRow {
  int err;
  int code;
};

// errno -> run-time error number. Values not listed are a general device
// failure (162, "Hardware failure"), the closest the table has to "the
// operating system refused for a reason of its own".
// Beyond the required rows: ELOOP (too many symbolic links) cannot follow
// the path; EMLINK and EAGAIN (a lock or a non-blocking device refused) are
// refusals; ENXIO and ENODEV mean the device is not there or not ready;
// ESPIPE is a seek on a pipe or terminal.
constexpr ErrnoRow kErrnoTable[] = {
    // clang-format off
    {ENOENT, run_error::kFileNotFound},
    {ENOTDIR, run_error::kPathNotFound}, {ENAMETOOLONG, run_error::kPathNotFound}, {ELOOP, run_error::kPathNotFound},
    {EMFILE, run_error::kTooManyOpenFiles}, {ENFILE, run_error::kTooManyOpenFiles},
    {EACCES, run_error::kAccessDenied}, {EPERM, run_error::kAccessDenied}, {EEXIST, run_error::kAccessDenied}, {EBUSY, run_error::kAccessDenied}, {EISDIR, run_error::kAccessDenied}, {ETXTBSY, run_error::kAccessDenied},
    {ENOTEMPTY, run_error::kAccessDenied}, {EMLINK, run_error::kAccessDenied}, {EAGAIN, run_error::kAccessDenied},
    {EBADF, run_error::kInvalidHandle},
    {ENOMEM, run_error::kNotEnoughMemory},
    {EINVAL, run_error::kInvalidAccessCode},
    {EXDEV, run_error::kNotSameDrive},
    {ENOSPC, run_error::kDiskWrite}, {EFBIG, run_error::kDiskWrite},
#ifdef EDQUOT
    {EDQUOT, run_error::kDiskWrite},
#endif
    {EROFS, run_error::kWriteProtected},
    {ENXIO, run_error::kDriveNotReady}, {ENODEV, run_error::kDriveNotReady},
    {ESPIPE, run_error::kSeekError},
    {EPIPE, run_error::kWriteFault},
    {EIO, run_error::kHardwareFailure},
    // clang-format on
};

// Win32 error codes that do not keep their number; 19 to 31 (the device
// failures) are moved to 150 to 162 by MapWin32Error, the rest stay as they are.
struct Win32Row {
  unsigned long err;
  int code;
};
constexpr Win32Row kWin32Table[] = {
    {32, run_error::kAccessDenied},   // sharing violation
    {145, run_error::kAccessDenied},  // directory not empty
    {183, run_error::kAccessDenied},  // already exists
    {112, run_error::kDiskWrite},     // disk full
    {206, run_error::kPathNotFound},  // file name too long
};

}  // namespace

int IoResult() {
  IoState& s = State();
  const int code = s.code;
  s.code = 0;
  return code;
}

void DropIoResult() {
  State().code = 0;
}

bool IoPending() {
  return State().code != 0;
}

void SetIoResult(int code, std::string_view file) {
  IoState& s = State();
  if (code == 0 || s.code != 0) return;
  s.code = code;
  s.file.assign(file);
}

const std::string& IoResultFile() {
  return State().file;
}

namespace {

std::string IoFailureText(int code, const std::string& file) {
  std::string text = "I/O error " + std::to_string(code);
  if (!file.empty()) text += " on file \"" + file + "\"";
  return text;
}

}  // namespace

IoFailure::IoFailure(int code, std::string file, std::string detail)
    : RunFailure(code, IoFailureText(code, file)),
      file_(std::move(file)),
      detail_(std::move(detail)) {}

void IoCheck() {
  const int code = IoResult();
  if (code != 0) throw IoFailure(code, IoResultFile());
}

namespace {
int g_lastErrno = 0;  // the errno that MapErrno() mapped last (0: a Win32 code did)
}  // namespace

int MapErrno(int err) {
  g_lastErrno = err;
  if (err == 0) return 0;
  for (const ErrnoRow& row : kErrnoTable)
    if (row.err == err) return row.code;
  return run_error::kHardwareFailure;
}

int MapWin32Error(unsigned long err) {
  g_lastErrno = 0;
  for (const Win32Row& row : kWin32Table)
    if (row.err == err) return row.code;
  if (err >= 19 && err <= 31) return static_cast<int>(err) + 131;  // device failures: 150..162
  return static_cast<int>(err);
}

std::string LastSystemErrorText() {
  return g_lastErrno == 0 ? std::string() : std::string(std::strerror(g_lastErrno));
}

int MapWin32FlushError(unsigned long err) {
  constexpr unsigned long kInvalidFunction = 1, kNotSupported = 50;
  return err == kInvalidFunction || err == kNotSupported ? 0 : MapWin32Error(err);
}

}  // namespace platform
