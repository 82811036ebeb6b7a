// The process's command line split into arguments, as UTF-16.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

// SplitCommandLine(): the arguments of a Windows command line by the rules
// the C run-time uses for argv: the program name first (up to the first
// blank outside quotes, quotes dropped, backslashes as they are); then
// arguments separated by blanks and tabs, where quotes group blanks into an
// argument, `""` inside quotes is a literal quote, and backslashes are
// literal except before a quote: 2n of them give n and the quote groups,
// 2n+1 give n and a literal quote.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace platform::win32
