// Standard error for the exit handler's report.
#include <windows.h>

#include "platform/system.h"
#include "platform/win32/standard_write.h"

namespace platform {

bool WriteStdErr(std::string_view text) {
  return win32::WriteStandard(STD_ERROR_HANDLE, text);
}

}  // namespace platform
