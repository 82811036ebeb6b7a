// CharSet: a set of 256 character codes, one bit each (the key sets of the
// message box, the menu's exit keys, the input line's exit keys).
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace tui {

using CharSet = std::bitset<256>;

// MakeCharSet(): the set holding exactly the given codes.
inline CharSet MakeCharSet(std::initializer_list<uint8_t> codes) {
  CharSet s;
  for (uint8_t c : codes) s.set(c);
  return s;
}

}  // namespace tui
