// The smallest screen on which the program's screens are whole: the header
// with its frame, the rule and status line at the bottom, the conversion
// menu with its shadow between them, and every message box with its
// shadow, each placed as the toolkit places it on a screen of that size.
#pragma once

#include "platform/system.h"

namespace driver {

// ScreenShowsAll(): on a screen of width x height every part named above
// is whole.
bool ScreenShowsAll(int width, int height);

// RequiredScreen(): the smallest width, and then the smallest height, on
// which ScreenShowsAll() holds.
platform::ScreenSize RequiredScreen();

// The exit status of a start on a screen smaller than RequiredScreen().
inline constexpr int kTerminalTooSmall = 2;

}  // namespace driver
