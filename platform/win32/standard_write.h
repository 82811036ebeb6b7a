// Writing text to a standard handle: characters on a console, bytes
// elsewhere.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// WriteStandard(): writes UTF-8 `text` to the standard handle `which`
// (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE). A console shows the bytes of
// WriteFile in its own code page, so there the text goes as UTF-16 through
// WriteConsoleW; a redirected handle gets the UTF-8 bytes as they are.
// False when the handle is missing or a write fails.
bool WriteStandard(DWORD which, std::string_view text);

// WriteBytes(): writes every byte of `text` to `h` with WriteFile; false
// when a write fails or makes no progress (GetLastError() tells why).
bool WriteBytes(HANDLE h, std::string_view text);

// SystemMessage(): the system's text of an error code in UTF-8, without
// its line end ("error N" when the system has none), in the user's language
// or the one `language` names (a LANGID).
std::string SystemMessage(DWORD error, DWORD language = 0);

}  // namespace platform::win32
