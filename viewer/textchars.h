// The bytes that shape a text document: line ends (CR, LF, and NUL as the
// old viewer took it), the end-of-file mark Ctrl-Z and the form feed.
#pragma once

#include <cstdint>

namespace viewer::text {

inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kNul = 0;
inline constexpr uint8_t kCtrlZ = 26;
inline constexpr uint8_t kFormFeed = 12;

}  // namespace viewer::text
