// What the Win32 console device sends for one frame: the rectangle of cells
// that changed since the last one, those cells as CHAR_INFO (the Unicode
// glyph of each code page 437 byte, the attribute as it stands) and the
// cursor's size for each shape. Pure, so it can be tested without a console.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/console.h"

namespace platform::win32 {

// A rectangle of cells, 0-based and inclusive.
struct CellRect {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return right < left || bottom < top; }
};

// ChangedRect(): the smallest rectangle that holds every cell of `cells`
// (width x height) that differs from `shown`; the whole screen when `shown`
// does not hold width x height cells; empty when nothing changed.
CellRect ChangedRect(const Cell* cells, int width, int height, const std::vector<Cell>& shown);

// ToCharInfo(): the cells of `rect` (inside a screen `width` cells wide),
// row after row.
std::vector<CHAR_INFO> ToCharInfo(const Cell* cells, int width, const CellRect& rect);

// CursorInfoFor(): the console cursor of a shape: hidden, underline (15 %
// of the cell), half block (50 %) or block (100 %).
CONSOLE_CURSOR_INFO CursorInfoFor(CursorShape shape);

}  // namespace platform::win32
