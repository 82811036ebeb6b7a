// Single-line frames with a drop shadow, in one of two sets of box
// characters chosen by the system's code page.
#pragma once

#include <cstdint>

namespace tui {

// The six characters of a frame, in code page 437 bytes.
struct BoxCharSet {
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

inline constexpr BoxCharSet kSingleBoxChars = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
inline constexpr BoxCharSet kDoubleLineBoxChars = {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

// Attribute of the drop shadow (dark grey on black).
inline constexpr uint8_t kShadowAttr = 0x08;

// SelectBoxChars(): chooses the set by the system's ANSI code page: 850 the
// single-line set, any other the set with double horizontal lines. Runs once
// at start-up; BoxChars() selects on first use if nobody did.
void SelectBoxChars();
// SelectBoxCharsFor(): the same choice for a given code page (tests).
void SelectBoxCharsFor(int codePage);
// BoxChars(): the chosen set.
const BoxCharSet& BoxChars();

// DrawFrame(): the frame with corners (x1, y1) and (x2, y2) in toolkit
// coordinates in attr, and its shadow: the column right of the frame from
// its second row to its bottom row and the row below it from its third
// column to one past its right edge keep their characters and take
// kShadowAttr. No right shadow when x2 is the last column, no bottom shadow
// within the last three rows. The interior is not touched.
void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr);

}  // namespace tui
