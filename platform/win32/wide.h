// Text conversions between the program's byte strings and the UTF-16 of the
// Win32 "W" calls.
//
// The program's names and texts are UTF-8. A byte string that is not valid
// UTF-8 is read in the ANSI code page instead, which is how the C run-time
// hands over the command line, so such a name still names the file the
// operator typed rather than a mangled one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// ToWide(): the UTF-16 form of `text` (UTF-8, else the ANSI code page).
// Empty optional when the text holds a NUL byte (no Win32 name can) or
// cannot be converted.
std::optional<std::wstring> ToWide(std::string_view text);

// The length from which a path gets the long form: MAX_PATH less the
// twelve units a directory must leave for an 8.3 name inside it.
inline constexpr size_t kLongPathFrom = 260 - 12;

// LongPathForm(): a name as the Win32 file calls take it: unchanged while
// its full path is shorter than kLongPathFrom units, else that full path
// (separators, "." and ".." resolved against the current directory) with
// the prefix that lifts the MAX_PATH limit (WithLongPathPrefix). A name that
// already has a "\\?\" or "\\.\" prefix, or whose full path cannot be
// made, is left as it is.
std::wstring LongPathForm(std::wstring name);

// WithLongPathPrefix(): the long form of a full path: "\\?\" in front of a
// drive path, "\\?\UNC\" instead of the two backslashes of a share
// ("\\server\share\..."); a path with a "\\?\" or "\\.\" prefix stays.
std::wstring WithLongPathPrefix(std::wstring_view fullPath);

// FromWide(): the UTF-8 form of UTF-16 text; an unpaired surrogate becomes
// U+FFFD.
std::string FromWide(std::wstring_view text);

}  // namespace platform::win32
