// Standard error for the exit handler's report.
#include <windows.h>

#include <string>

#include "platform/system.h"
#include "platform/win32/wide.h"

namespace platform {

namespace {

// A console shows the bytes of WriteFile in its own code page; the wide
// call shows the characters themselves.
bool WriteConsoleText(HANDLE console, const std::wstring& text) {
  const wchar_t* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    if (chunk < left && p[chunk - 1] >= 0xD800 && p[chunk - 1] <= 0xDBFF) --chunk;  // keep a pair
    DWORD written = 0;
    if (!::WriteConsoleW(console, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

bool WriteStdErr(std::string_view text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == INVALID_HANDLE_VALUE || err == nullptr) return false;
  DWORD mode = 0;
  if (::GetConsoleMode(err, &mode)) {
    if (const auto wide = win32::ToWide(text)) return WriteConsoleText(err, *wide);
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(err, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace platform
