/*
 * Finds what differs between a frame and the cells last sent, and packs it for
 * WriteConsoleOutputW. The device cuts the rectangle from ChangedRect into bands of rows and
 * passes each to ToCharInfo; no state is kept here, so the caller holds the shown cells.
 */
#include "platform/win32/console_render.h"

#include <algorithm>

#include "base/cp437.h"

namespace platform::win32 {

CellRect ChangedRect(const Cell* cells, int width, int height, const std::vector<Cell>& shown) {
  CellRect rect;
  if (width <= 0 || height <= 0) return rect;
  // An empty `shown`, as Forget() leaves it, also ends here and forces a full repaint.
  if (shown.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    return CellRect{0, 0, width - 1, height - 1};
  // Starts inside out, so the first differing row sets every edge: changes at row 2, column 5 and
  // row 4, column 70 give columns 5 to 70, rows 2 to 4.
  rect = CellRect{width, height, -1, -1};
  for (int r = 0; r < height; ++r) {
    const Cell* row = cells + static_cast<size_t>(r) * width;
    const Cell* was = shown.data() + static_cast<size_t>(r) * width;
    int first = 0;
    while (first < width && row[first] == was[first]) ++first;
    if (first == width) continue;
    // Needs no bound check: the cell at `first` differs and stops the scan.
    int last = width - 1;
    while (row[last] == was[last]) --last;
    rect.left = std::min(rect.left, first);
    rect.right = std::max(rect.right, last);
    rect.top = std::min(rect.top, r);
    rect.bottom = r;
  }
  return rect.Empty() ? CellRect{} : rect;
}

std::vector<CHAR_INFO> ToCharInfo(const Cell* cells, int width, const CellRect& rect) {
  std::vector<CHAR_INFO> out;
  if (rect.Empty()) return out;
  out.reserve(static_cast<size_t>(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1));
  for (int r = rect.top; r <= rect.bottom; ++r) {
    for (int c = rect.left; c <= rect.right; ++c) {
      // Rows in `cells` lie a full screen width apart; `out` is packed to the rectangle.
      const Cell cell = cells[static_cast<size_t>(r) * width + c];
      CHAR_INFO info;
      // Every glyph of code page 437 lies in the basic multilingual plane.
      info.Char.UnicodeChar = static_cast<WCHAR>(kCp437ToUnicode[CellChar(cell)]);
      info.Attributes = CellAttr(cell);
      out.push_back(info);
    }
  }
  return out;
}

CONSOLE_CURSOR_INFO CursorInfoFor(CursorShape shape) {
  CONSOLE_CURSOR_INFO info;
  info.bVisible = shape != CursorShape::Hidden;
  switch (shape) {
    case CursorShape::Hidden:
    case CursorShape::Underline:
      info.dwSize = 15;  // a hidden cursor still needs a valid size
      break;
    case CursorShape::HalfBlock:
      info.dwSize = 50;
      break;
    case CursorShape::Block:
      info.dwSize = 100;
      break;
  }
  return info;
}

}  // namespace platform::win32
