// The toolkit's screen model on top of the console buffer: the 80 x 25
// layout centred on larger consoles, text output with inline colour
// switches, the stack of saved screens, screen fill, row moves and cursor
// shapes. Toolkit positions are 1-based 8-bit (column, row) values.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "tui/settings.h"

namespace tui {

// A ColorSwitch inside a text: this byte, then an attribute byte; the
// characters after it are shown in that attribute. The two bytes take no cell.
inline constexpr char kColorSwitch = 1;

// The detected screen and the centring state, filled by InitToolkit. Offsets
// are 8-bit and added with 8-bit wrap-around, so a console with fewer than
// 25 rows gets a "negative" row offset (20 rows give 254, i.e. -2).
struct ScreenLayout {
  uint8_t Rows = 25;
  uint8_t Columns = 80;
  uint32_t BufferSize = 80 * 25 * 2;  // rows x columns x 2 bytes
  bool IsColor = true;
  bool RowCentring = false;  // RowOffset is added to rows of PutText, WriteText, DrawFrame
  uint8_t RowOffset = 0;
  bool SavedRowCentring = false;
  bool ColCentring = false;  // ColOffset is added to columns likewise
  uint8_t ColOffset = 0;
  bool SavedColCentring = false;
};

// Layout(): the process-wide screen layout, read-only: only the screen
// module fills it (InitToolkit); the centring switches change through
// SetCentring() and ScopedCentring.
const ScreenLayout& Layout();
// SetCentringSwitchesForTest(): puts both switches in a given state.
void SetCentringSwitchesForTest(bool rows, bool columns);

// ScopedCentring: turns centring off on the chosen axes for its lifetime
// and puts back the switches as they were when it was made, on every way
// out (a failure raised inside included). Axes it was not given are left
// alone, also when they change meanwhile.
class ScopedCentring {
 public:
  enum Axes : uint8_t { kRows = 1, kColumns = 2, kBoth = kRows | kColumns };
  explicit ScopedCentring(Axes axes);
  ~ScopedCentring();
  ScopedCentring(const ScopedCentring&) = delete;
  ScopedCentring& operator=(const ScopedCentring&) = delete;

 private:
  Axes axes_;
  bool rows_;
  bool columns_;
};

// LayoutFor(): the layout InitToolkit() detects on a console of that size
// (IsColor aside).
ScreenLayout LayoutFor(int columns, int rows);

// InitToolkit(): start-up. Sets the input colours 0x0F/0x1F, empties the
// screen stack and detects the screen: rows and columns from the console;
// any height other than 25 turns row centring on with (rows - 25) div 2;
// a width above 80 turns column centring on with (columns - 80) div 2;
// IsColor unless the console reports the monochrome mode. Record files are
// opened read/write and shared by the platform's default; nothing to set.
void InitToolkit();

// SetWindowColors(): window colours 1 to 6, status colour, status highlight.
void SetWindowColors(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, uint8_t c5, uint8_t c6,
                     uint8_t status, uint8_t statusHigh);
// SetBoxColors(): message box frame/background, selected button, button, text.
void SetBoxColors(uint8_t box, uint8_t selectedButton, uint8_t button, uint8_t text);
// SetInputColors(): input line while edited and after editing.
void SetInputColors(uint8_t input, uint8_t done);

// SetCentring(): per axis, true restores the switch saved before; false
// saves the current switch and turns centring off for that axis.
void SetCentring(bool rows, bool columns);

// PutText(): writes text (up to 255 bytes, ColorSwitches allowed) straight
// into the screen buffer at the toolkit position, starting in attr. A width
// above 0 writes exactly min(width, columns) cells, cutting the text or
// filling with blanks in the attribute current at the end; width 0 writes
// the text alone. Never writes outside the buffer. Does not move the cursor
// or change the console's text attribute. Refreshes the changed cells.
void PutText(uint8_t col, uint8_t row, uint8_t attr, uint8_t width, std::string_view text);

// WriteText(): as PutText, but through the console's text output at the
// cursor (Console::Write): the cursor goes to the position, the text
// attribute follows the ColorSwitches. A width above 0 writes exactly width
// characters (cut or blank-filled). Leaves the cursor at the start position
// and the text attribute at the last attribute used.
void WriteText(uint8_t col, uint8_t row, uint8_t attr, uint8_t width, std::string_view text);

// FillScreen(): every cell becomes ch in attr; full refresh.
void FillScreen(uint8_t ch, uint8_t attr);

// PushScreen(): saves a copy of the whole screen buffer on the screen stack
// (at most 100 deep; callers keep within it, deeper pushes are dropped).
void PushScreen();
// PopScreen(): puts the last saved screen back (full refresh) and drops it;
// nothing happens when the stack is empty.
void PopScreen();
// ScreenDepth(): the number of saved screens.
int ScreenDepth();

// ScrollRows(): moves the cells of columns x1..x2 by one row within rows
// y1..y2 (raw screen positions, no centring): up, each row takes the row
// below it (row y2 takes row y2 + 1 when it exists, else keeps its cells);
// down, each row from y2 to y1 + 1 takes the row above. The caller redraws
// the row left over. Positions outside the screen are clipped. Full refresh.
void ScrollRows(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, bool down);

// Cursor shapes: CursorOff hidden, CursorOn underline; SetCursorBig block or
// hidden; SetCursorHalf half block or underline.
void CursorOff();
void CursorOn();
void SetCursorBig(bool on);
void SetCursorHalf(bool on);

// DiscardKeys(): reads and drops every key that is waiting (used when
// FlushKeyboard is on).
void DiscardKeys();

// Laying the screen out again when the console changes size. What stays on
// the screen while the program waits draws itself at the present size: the
// backdrop (SetBackdrop), then each open menu or box, a ScreenLayer made
// right after its PushScreen. InitToolkit() makes the console call
// RelayoutScreen() when it takes a new size: the layout is detected again
// (rows, columns, offsets; the centring switches follow the new size) and
// the screen is drawn anew: the backdrop, then each layer over it in the
// order they were opened, the screen saved for each layer being the picture
// below it; after each, the status line as it last stood there.
//
// SetBackdrop(): the painter of the screen under every layer (none: blanks).
void SetBackdrop(std::function<void()> paint);

// ScreenLayer: registers a painter for its lifetime.
class ScreenLayer {
 public:
  explicit ScreenLayer(std::function<void()> paint);
  ~ScreenLayer();
  ScreenLayer(const ScreenLayer&) = delete;
  ScreenLayer& operator=(const ScreenLayer&) = delete;
};

// NoteStatusLine(): the status line now standing over the top layer (or the
// backdrop), as the painter that writes it again; ignored while the screen
// is being drawn anew.
void NoteStatusLine(std::function<void()> repaint);

// RelayoutScreen(): the layout for the console's present size and the
// screen drawn anew, as described above.
void RelayoutScreen();

// ScreenPos(): a toolkit position moved by the centring offsets in force
// (8-bit arithmetic), as PutText places it.
uint8_t ScreenCol(uint8_t col);
uint8_t ScreenRow(uint8_t row);

}  // namespace tui
