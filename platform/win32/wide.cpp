/*
 * Converts between byte strings and UTF-16, and gives long paths the prefix that lifts the Win32
 * length limit. Each conversion calls the system twice, first for the size and then for the text.
 * LongPathForm resolves a name to its full path before choosing whether to prefix it.
 */
#include "platform/win32/wide.h"

#include <windows.h>

#include <climits>

namespace platform::win32 {

namespace {

std::optional<std::wstring> Convert(UINT codePage, DWORD flags, std::string_view text) {
  // The Win32 calls take the length as an int, so a longer text is refused rather than cut.
  if (text.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  const int len = static_cast<int>(text.size());
  const int need = ::MultiByteToWideChar(codePage, flags, text.data(), len, nullptr, 0);
  if (need <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(need), L'\0');
  if (::MultiByteToWideChar(codePage, flags, text.data(), len, out.data(), need) != need)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::wstring> ToWide(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // MultiByteToWideChar fails on a length of 0, so empty text must be answered before Convert.
  if (text.empty()) return std::wstring();
  // The strict flag makes invalid UTF-8 fail instead of yielding U+FFFD; only that failure leads
  // to the ANSI reading.
  if (auto utf8 = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, text)) return utf8;
  return Convert(CP_ACP, 0, text);
}

namespace {

bool HasDevicePrefix(std::wstring_view name) {
  return name.size() >= 4 && name[0] == L'\\' && name[1] == L'\\' &&
         (name[2] == L'?' || name[2] == L'.') && name[3] == L'\\';
}

}  // namespace

std::wstring WithLongPathPrefix(std::wstring_view fullPath) {
  if (HasDevicePrefix(fullPath)) return std::wstring(fullPath);
  if (fullPath.size() >= 2 && fullPath[0] == L'\\' && fullPath[1] == L'\\')
    return L"\\\\?\\UNC\\" + std::wstring(fullPath.substr(2));
  return L"\\\\?\\" + std::wstring(fullPath);
}

std::wstring LongPathForm(std::wstring name) {
  if (name.empty() || HasDevicePrefix(name)) return name;
  const DWORD need = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  // A full path of 247 units gives need 248 and stays as it is; one of 248 gives 249 and goes on
  // to be prefixed.
  if (need == 0 || need <= kLongPathFrom) return name;  // need counts the NUL
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(name.c_str(), need, full.data(), nullptr);
  // On success the count leaves out the NUL, so got is below need; a larger value means the path
  // grew between the calls, as when the current directory changed.
  if (got == 0 || got >= need) return name;
  full.resize(got);
  return full.size() < kLongPathFrom ? name : WithLongPathPrefix(full);
}

std::string FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return {};
  const int len = static_cast<int>(text.size());
  const int need =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return {};
  std::string out(static_cast<size_t>(need), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), len, out.data(), need, nullptr, nullptr);
  return out;
}

}  // namespace platform::win32
