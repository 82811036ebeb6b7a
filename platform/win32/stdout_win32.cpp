// Standard output for the texts written before the console starts, and the
// process set-up done before anything else.
#include <windows.h>

#include "platform/system.h"

namespace platform {

// Windows has no file-size signal; what is set up is that a drive that is
// not ready (or a damaged medium) is a failed call rather than a dialog box
// waiting for an operator who may not be there.
void InitProcess() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool WriteStdOut(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || out == nullptr) return false;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(out, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace platform
