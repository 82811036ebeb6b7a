#include "platform/win32/standard_write.h"

#include <iterator>
#include <string>

#include "platform/win32/wide.h"

namespace platform::win32 {

namespace {

bool WriteConsoleText(HANDLE console, const std::wstring& text) {
  const wchar_t* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    // A full chunk of 8192 units that ends in a high surrogate shrinks to 8191, so the next chunk
    // starts with the whole pair.
    if (chunk < left && p[chunk - 1] >= 0xD800 && p[chunk - 1] <= 0xDBFF) --chunk;  // keep a pair
    DWORD written = 0;
    if (!::WriteConsoleW(console, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

bool WriteBytes(HANDLE h, std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = left > 0x10000 ? 0x10000 : static_cast<DWORD>(left);
    DWORD written = 0;
    // Success with nothing written counts as failure, or the loop would never end.
    if (!::WriteFile(h, p, chunk, &written, nullptr) || written == 0) return false;
    p += written;
    left -= written;
  }
  return true;
}

std::string SystemMessage(DWORD error, DWORD language) {
  // The UTF-16 text, made UTF-8 like every other text of the program: the
  // "A" call would give it in the ANSI code page, amid UTF-8 lines.
  wchar_t buf[512] = {};
  const DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       language, buf, static_cast<DWORD>(std::size(buf)), nullptr);
  std::string s = FromWide(std::wstring_view(buf, n));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "error " + std::to_string(error) : s;
}

bool WriteStandard(DWORD which, std::string_view text) {
  const HANDLE h = ::GetStdHandle(which);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return false;
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe. Console text that ToWide refuses, such as one with a
  // NUL byte, also goes out as bytes.
  if (::GetConsoleMode(h, &mode)) {
    if (const auto wide = ToWide(text)) return WriteConsoleText(h, *wide);
  }
  return WriteBytes(h, text);
}

}  // namespace platform::win32
