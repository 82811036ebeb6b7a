// Standard output for the texts written before the console starts, and the
// process set-up done before anything else.
#include <windows.h>

#include <string>

#include "platform/system.h"

namespace platform {

// Windows has no file-size signal; what is set up is that a drive that is
// not ready (or a damaged medium) is a failed call rather than a dialog box
// waiting for an operator who may not be there.
void InitProcess() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

namespace {

// The system's text of an error code, without its line end.
std::string ErrorText(DWORD error) {
  char buf[256] = {};
  const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, buf, sizeof buf, nullptr);
  std::string s(buf, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
    s.pop_back();
  return s.empty() ? "error " + std::to_string(error) : s;
}

DWORD g_firstError = 0;

bool Failed(DWORD error) {
  if (g_firstError == 0) g_firstError = error;
  return false;
}

}  // namespace

bool WriteStdOut(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return Failed(ERROR_INVALID_HANDLE);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(out, p, chunk, &written, nullptr)) {
      const DWORD error = ::GetLastError();
      return Failed(error != 0 ? error : ERROR_WRITE_FAULT);
    }
    if (written == 0) return Failed(ERROR_WRITE_FAULT);
    p += written;
    left -= written;
  }
  return true;
}

std::string StdOutFailure() {
  return g_firstError == 0 ? std::string() : ErrorText(g_firstError);
}

}  // namespace platform
