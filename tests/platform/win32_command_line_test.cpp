// The Windows command line split into arguments by the C run-time's rules,
// names outside the ANSI code page kept whole.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/command_line.h"

namespace {

// The first word follows other rules than the rest: in C:\t\"x y" a the backslash before the quote
// stays and the quote still groups, giving C:\t\x y, while in a later argument \" is a plain quote
// character.
TEST(Win32CommandLine, SplitByTheRunTimeRules) {
  const struct {
    const char* what;
    const wchar_t* line;
    // Holds the program name first, so the empty line wants one empty string, not an empty list.
    std::vector<std::wstring> want;
  } cases[] = {
      {"name only", L"tolupd.exe", {L"tolupd.exe"}},
      {"quoted name with a blank",
       L"\"C:\\Program Files\\tolupd.exe\" /FORCE",
       {L"C:\\Program Files\\tolupd.exe", L"/FORCE"}},
      {"backslashes in the name stay", L"C:\\t\\\"x y\" a", {L"C:\\t\\x y", L"a"}},
      {"blanks and tabs separate", L"p  /FORCE \t C:\\cfg\\  ", {L"p", L"/FORCE", L"C:\\cfg\\"}},
      {"quotes group blanks",
       L"p /FORCE \"C:\\my cfg\\dir\"",
       {L"p", L"/FORCE", L"C:\\my cfg\\dir"}},
      {"quotes inside an argument", L"p a\"b c\"d", {L"p", L"ab cd"}},
      {"empty quoted argument", L"p \"\" x", {L"p", L"", L"x"}},
      {"backslashes before no quote", L"p a\\\\b\\", {L"p", L"a\\\\b\\"}},
      {"2n backslashes and a quote: n, the quote groups", L"p \"a\\\\\" b", {L"p", L"a\\", L"b"}},
      {"2n+1 backslashes and a quote: n and a quote", L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},
      {"escaped quote", L"p \\\"x\\\"", {L"p", L"\"x\""}},
      {"doubled quote inside quotes", L"p \"a\"\"b\" c", {L"p", L"a\"b", L"c"}},
      {"unclosed quote runs to the end", L"p \"a b", {L"p", L"a b"}},
      {"characters outside any ANSI code page",
       L"p /FORCE C:\\\x041A\x0430\x0442\\\x76EE\x5F55\\",
       {L"p", L"/FORCE", L"C:\\\x041A\x0430\x0442\\\x76EE\x5F55\\"}},
      {"empty line", L"", {L""}},
  };
  for (const auto& c : cases) {
    // A mismatch does not stop the loop, so the trace tells which row failed.
    SCOPED_TRACE(c.what);
    // Comparing whole lists also catches a dropped or extra argument: p "" x must give three
    // entries, the middle one empty.
    EXPECT_EQ(platform::win32::SplitCommandLine(c.line), c.want);
  }
}

}  // namespace

#endif  // _WIN32
