// Standard output for the texts written before the console starts, and the
// process set-up done before anything else.
#include <windows.h>

#include "platform/system.h"
#include "platform/win32/standard_write.h"

namespace platform {

// Windows has no file-size signal; what is set up is that a drive that is
// not ready (or a damaged medium) is a failed call rather than a dialog box
// waiting for an operator who may not be there.
void InitProcess() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool WriteStdOut(std::string_view text) {
  return win32::WriteStandard(STD_OUTPUT_HANDLE, text);
}

}  // namespace platform
