// The status line: the console's last row, with "~"-marked stretches in a
// second colour.
#pragma once

#include <cstdint>
#include <string_view>

namespace tui {

// StatusLine(): writes text on the last row of the real screen (centring is
// suspended), from column 1 across the whole width. Each "~" switches
// between normal (the start) and high and takes no cell; the rest of the row
// is blank in the colour current after the last mark. Texts are cut to 255
// bytes after the marks are turned into colour switches.
void StatusLine(std::string_view text, uint8_t normal, uint8_t high);

}  // namespace tui
