// Path helpers used by every layer. Names may use "\" or "/" as separators;
// a drive colon ends a directory part too ("C:NAME").
#pragma once

#include <string>
#include <string_view>

namespace platform {

// IsPathSeparator(): "\" or "/".
constexpr bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

// EndsWithSeparator(): `s` is not empty and ends with "\" or "/".
constexpr bool EndsWithSeparator(std::string_view s) {
  return !s.empty() && IsPathSeparator(s.back());
}

// DirectoryPart(): everything up to and including the last "\", "/" or
// ":"; empty when the name holds none of them.
std::string DirectoryPart(std::string_view name);

// DirectoryOrDot(): the directory part of `name`, "." when it has none: the
// directory that holds the file.
std::string DirectoryOrDot(std::string_view name);

// LastPart(): what follows the directory part (the whole name when it has
// none).
std::string_view LastPart(std::string_view name);

// The system's own separator: "\" on Windows, "/" elsewhere.
#ifdef _WIN32
inline constexpr char kOwnSeparator = '\\';
#else
inline constexpr char kOwnSeparator = '/';
#endif

// WithSeparatorItUses(): a directory name with a separator at its end: the
// one the name itself uses (its last "\" or "/"), else kOwnSeparator. An
// empty name, or one that ends with a separator, stays as it is.
std::string WithSeparatorItUses(std::string_view dir);

// AppendSeparator(): `dir` with `sep` added unless it already ends with "\"
// or "/" (an empty text becomes `sep`).
std::string AppendSeparator(std::string_view dir, char sep);

}  // namespace platform
