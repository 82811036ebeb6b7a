// Standard output for the texts written before the console starts, and the
// process set-up done before anything else.
#include <windows.h>

#include "platform/system.h"

namespace platform {

// Nothing to set up: Windows has no file-size signal.
void InitProcess() {}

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
