/*
 * Draws a box outline with PutText in toolkit coordinates, then recolours the cells beside and
 * below it directly in the console's cell array, in screen coordinates. The box character set
 * follows from a code page number held in the toolkit settings. That number is looked up on first
 * use if nothing was chosen earlier.
 */
#include "tui/frame.h"

#include <algorithm>
#include <string>

#include "base/strutil.h"
#include "platform/console.h"
#include "platform/system.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace tui {

namespace {

// Gives cell (col, row) the shadow attribute, keeping its character.
void Darken(int col, int row) {
  auto& con = platform::TheConsole();
  if (col < 1 || row < 1 || col > con.Width() || row > con.Height()) return;
  // Cells run row by row from index 0: on 80 columns, column 3 of row 2 is 80 + 2 = 82.
  platform::Cell& cell = con.Cells()[static_cast<size_t>(row - 1) * con.Width() + (col - 1)];
  cell = platform::MakeCell(platform::CellChar(cell), kShadowAttr);
}

}  // namespace

void SelectBoxCharsFor(int codePage) {
  // The choice is kept with the other toolkit settings; a code page the
  // system cannot report (0) counts as any other than 850.
  SetBoxCharsCodePage(codePage != 0 ? codePage : -1);
}

void SelectBoxChars() {
  SelectBoxCharsFor(platform::AnsiCodePage());
}

const BoxCharSet& BoxChars() {
  // 0 means not chosen yet, which is why an unknown code page is stored as -1: it would otherwise
  // be queried again for each frame.
  if (BoxCharsCodePage() == 0) SelectBoxChars();
  return BoxCharsCodePage() == 850 ? kSingleBoxChars : kDoubleLineBoxChars;
}

void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  const BoxCharSet& bc = BoxChars();
  const int inner = static_cast<int>(x2) - static_cast<int>(x1) - 1;
  const std::string h = platform::Replicate(bc.Horizontal, inner);
  PutText(x1, y1, attr, 0,
          std::string(1, static_cast<char>(bc.TopLeft)) + h + static_cast<char>(bc.TopRight));
  PutText(x1, y2, attr, 0,
          std::string(1, static_cast<char>(bc.BottomLeft)) + h + static_cast<char>(bc.BottomRight));
  const std::string v(1, static_cast<char>(bc.Vertical));
  for (int r = y1 + 1; r <= static_cast<int>(y2) - 1; ++r) {
    PutText(x1, static_cast<uint8_t>(r), attr, 0, v);
    PutText(x2, static_cast<uint8_t>(r), attr, 0, v);
  }

  // The shadow works on screen positions.
  auto& con = platform::TheConsole();
  const int columns = con.Width();
  const int rows = con.Height();
  const int sx1 = ScreenCol(x1), sx2 = ScreenCol(x2);
  const int sy1 = ScreenRow(y1), sy2 = ScreenRow(y2);
  if (sx2 <= columns - 1)
    for (int r = sy1 + 1; r <= sy2; ++r) Darken(sx2 + 1, r);
  // A frame over screen columns 10 to 20 darkens columns 12 to 21, cut at the screen edge.
  if (sy2 <= rows - 3)
    for (int c = sx1 + 2; c <= std::min(sx2 + 1, columns); ++c) Darken(c, sy2 + 1);
  con.Refresh(false);
}

}  // namespace tui
