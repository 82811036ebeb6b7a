/*
 * Splits the line in one left-to-right pass: the program name first, then one argument per turn of
 * the outer loop, each starting outside quotes.
 */
#include "platform/win32/command_line.h"

namespace platform::win32 {

namespace {

bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  std::vector<std::wstring> args;
  size_t i = 0;
  const size_t n = line.size();

  std::wstring name;
  for (bool quoted = false; i < n && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == L'"')
      quoted = !quoted;
    else
      name += line[i];
  }
  // Pushed even when empty, so the result has at least one element.
  args.push_back(std::move(name));

  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::wstring arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
      const wchar_t c = line[i];
      if (c == L'\\') {
        size_t count = 0;
        while (i < n && line[i] == L'\\') ++count, ++i;
        if (i < n && line[i] == L'"') {
          // Three backslashes and a quote give one backslash and a literal quote; with two, the
          // quote stays unread for the next pass to handle.
          arg.append(count / 2, L'\\');
          if (count % 2 == 1) {
            arg += L'"';
            ++i;
          }
        } else {
          arg.append(count, L'\\');
        }
      } else if (c == L'"') {
        if (quoted && i + 1 < n && line[i + 1] == L'"') {
          arg += L'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    // An argument written as "" is empty here and still kept.
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace platform::win32
