// Key codes of the PC console: an ordinary key is its character; an
// extended key arrives as byte 0 followed by its scan code. Dialogs
// compare against these numbers.
#pragma once

#include <cstdint>

namespace keys {

// Ordinary keys.
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

// Scan codes that follow a 0 byte.
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kAltZ = 44;
inline constexpr uint8_t kF1 = 59;
inline constexpr uint8_t kF2 = 60;
inline constexpr uint8_t kF3 = 61;
inline constexpr uint8_t kF4 = 62;
inline constexpr uint8_t kF5 = 63;
inline constexpr uint8_t kF6 = 64;
inline constexpr uint8_t kF7 = 65;
inline constexpr uint8_t kF8 = 66;
inline constexpr uint8_t kF9 = 67;
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlPgDn = 118;
inline constexpr uint8_t kCtrlHome = 119;
inline constexpr uint8_t kCtrlPgUp = 132;

// A key event as the console backends deliver it: an ordinary key is its
// character (0..255, never 0); an extended key is kExtended | scan code.
inline constexpr int kExtended = 0x100;
constexpr int Ext(uint8_t scan) {
  return kExtended | scan;
}
constexpr bool IsExtended(int key) {
  return (key & kExtended) != 0;
}

}  // namespace keys
