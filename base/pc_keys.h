// The PC keyboard's scan codes of the keys that have no character: each key
// alone and with Shift, Ctrl or Alt held. One table, from which both the
// terminal's sequence decoder and the Windows console's key reader take
// their codes.
#pragma once

#include <cstdint>

namespace keys {

enum class PcKey : uint8_t {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
};

struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

// kPcKeys[k] are the codes of PcKey k.
inline constexpr ScanCodes kPcKeys[] = {
    // clang-format off
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {72, 72, 141, 152},  {80, 80, 145, 160},  {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151},  {79, 79, 117, 159},  {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},
    // clang-format on
};
static_assert(sizeof kPcKeys / sizeof kPcKeys[0] == static_cast<int>(PcKey::Del) + 1,
              "one row per key");

constexpr ScanCodes ScanOf(PcKey k) {
  return kPcKeys[static_cast<int>(k)];
}

// FunctionKey(): F1 .. F12 by number (1 to 12).
constexpr PcKey FunctionKey(int n) {
  return static_cast<PcKey>(static_cast<int>(PcKey::F1) + n - 1);
}

}  // namespace keys
