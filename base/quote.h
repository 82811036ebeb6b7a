// Names made safe to show on a terminal. A file or directory name comes
// from whoever named it; written raw, an escape sequence in it could retitle
// the window, clear the screen or forge a line of the program's output.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// IsTerminalControl(): a character beyond ASCII that a terminal acts on
// instead of showing: a C1 control (U+0080-U+009F), or a bidirectional
// control (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), which
// reorders what follows it on the line.
bool IsTerminalControl(char32_t cp);

// QuoteName(): `text` (a name, or a line that holds names) with every byte
// a terminal could act on written as "\xHH", two upper-case hexadecimal
// digits: the C0 controls 0x00-0x1F (also tab and line end) and DEL 0x7F;
// the C1 controls U+0080-U+009F in UTF-8 (each of their two bytes); the
// bidirectional controls U+061C, U+200E, U+200F, U+202A-U+202E and
// U+2066-U+2069, which reorder what follows them on the line (each of
// their three bytes); and every byte that does not begin a valid UTF-8
// sequence (0x80-0xFF alone, overlong forms, surrogates, values beyond
// U+10FFFF, a sequence cut short), so a lone C1 byte such as 0x9B never
// reaches the terminal either. Printable UTF-8 and every other ASCII byte
// stay as they are, the backslash too: a path with "\" separators reads as
// before, and a text without such bytes comes back unchanged. The form is
// only meant to be safe, not reversible: a name that holds the four
// characters "\x1B" shows as one that holds ESC. Quoting twice gives what
// quoting once does.
std::string QuoteName(std::string_view text);

// QuoteLine(): QuoteName() of a line that ends in one "\n", which stays as
// the line end; any other line end in it is quoted.
std::string QuoteLine(std::string_view line);

}  // namespace platform
