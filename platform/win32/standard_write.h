// Writing text to a standard handle: characters on a console, bytes
// elsewhere.
#pragma once

#include <windows.h>

#include <string_view>

namespace platform::win32 {

// WriteStandard(): writes UTF-8 `text` to the standard handle `which`
// (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE). A console shows the bytes of
// WriteFile in its own code page, so there the text goes as UTF-16 through
// WriteConsoleW; a redirected handle gets the UTF-8 bytes as they are.
// False when the handle is missing or a write fails.
bool WriteStandard(DWORD which, std::string_view text);

}  // namespace platform::win32
