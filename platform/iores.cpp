// The I/O result convention and the two tables that turn operating-system
// error codes into run-time error numbers.
#include "platform/iores.h"

#include <cerrno>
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
    {ENOENT, 2},
    {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},
    {EMFILE, 4}, {ENFILE, 4},
    {EACCES, 5}, {EPERM, 5}, {EEXIST, 5}, {EBUSY, 5}, {EISDIR, 5}, {ETXTBSY, 5},
    {ENOTEMPTY, 5}, {EMLINK, 5}, {EAGAIN, 5},
    {EBADF, 6},
    {ENOMEM, 8},
    {EINVAL, 12},
    {EXDEV, 17},
    {ENOSPC, 101}, {EFBIG, 101},
#ifdef EDQUOT
    {EDQUOT, 101},
#endif
    {EROFS, 150},
    {ENXIO, 152}, {ENODEV, 152},
    {ESPIPE, 156},
    {EPIPE, 160},
    {EIO, 162},
    // clang-format on
};

// Win32 error codes that do not keep their number; 19 to 31 (the device
// failures) are moved to 150 to 162 by MapWin32Error, the rest stay as they are.
struct Win32Row {
  unsigned long err;
  int code;
};
constexpr Win32Row kWin32Table[] = {
    {32, 5},     // sharing violation
    {145, 5},    // directory not empty
    {183, 5},    // already exists
    {112, 101},  // disk full
    {206, 3},    // file name too long
};

}  // namespace

int IoResult() {
  IoState& s = State();
  const int code = s.code;
  s.code = 0;
  return code;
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

int MapErrno(int err) {
  if (err == 0) return 0;
  for (const ErrnoRow& row : kErrnoTable)
    if (row.err == err) return row.code;
  return 162;
}

int MapWin32Error(unsigned long err) {
  for (const Win32Row& row : kWin32Table)
    if (row.err == err) return row.code;
  if (err >= 19 && err <= 31) return static_cast<int>(err) + 131;  // device failures: 150..162
  return static_cast<int>(err);
}

int MapWin32FlushError(unsigned long err) {
  constexpr unsigned long kInvalidFunction = 1, kNotSupported = 50;
  return err == kInvalidFunction || err == kNotSupported ? 0 : MapWin32Error(err);
}

}  // namespace platform
