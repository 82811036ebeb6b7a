// The terminal renderer: turns frames of the console buffer into the bytes
// that make a VT-style terminal show them. It remembers what the terminal
// shows and sends only the cells that differ, with short cursor moves and
// an SGR only where the attribute changes. Pure: the device writes what it
// returns. Autowrap is off while the program runs (see StartSequence), so
// writing the last column, even the bottom-right cell, never scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform {

// How cursor shapes are set: DECSCUSR ("CSI n SP q": steady block 2,
// steady underline 4, steady bar 6 for the half block, which has no
// DECSCUSR form) or the Linux console's "CSI ? n c" (2 underline, 4 lower
// half, 6 block), which has the half block itself.
enum class CursorDialect { Decscusr, LinuxConsole };

// The SGR colour parameters of a PC attribute (PC colour bits 1 blue,
// 2 green, 4 red are ANSI's 4, 2, 1).
int SgrForeground(uint8_t attr);  // 30-37, 90-97 with the bright bit 3
int SgrBackground(uint8_t attr);  // 40-47 from bits 4-6

// SgrChange(): the escape sequence that takes the terminal from attribute
// `from` to `to`, naming only what differs; from < 0 means unknown (the
// sequence then starts with 0 and names everything). Empty when equal.
std::string SgrChange(int from, uint8_t to);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(CursorDialect dialect = CursorDialect::Decscusr) : dialect_(dialect) {}

  // Render(): appends to out what brings the terminal from what it shows to
  // `frame` (everything the first time and after Invalidate, whatever
  // frame.full says), then places and shapes the cursor.
  void Render(const Frame& frame, std::string& out);
  std::string Render(const Frame& frame);

  // Invalidate(): forgets what the terminal shows; the next Render draws
  // every cell, after resetting the attributes and clearing the screen when
  // `clear` is set (after a resize, a stop or a child process).
  void Invalidate(bool clear);

  // MoveCursor(): appends a move to (col, row), 1-based.
  void MoveCursor(int col, int row, std::string& out);

  // Terminal modes: StartSequence() switches autowrap off and asks xterm-like
  // terminals to send Alt as ESC; RestoreSequence() resets the attributes,
  // shows the cursor in the terminal's own shape and switches the modes back.
  static std::string_view StartSequence();
  std::string_view RestoreSequence() const;
  // FreshLineSequence(): default attributes, the cursor to the first column
  // of the terminal's last row and a line end there, which scrolls what was
  // drawn up by one and leaves the cursor on an empty line below it.
  static std::string_view FreshLineSequence();
  // Forget(): after RestoreSequence the attribute and cursor state are the
  // terminal's defaults again; the next Render sets what it needs.
  void Forget();

 private:
  void MoveTo(int row, int col, std::string& out);
  void PutCell(Cell cell, int col, std::string& out);
  size_t CellCost(Cell cell, int attr) const;

  CursorDialect dialect_;
  std::vector<Cell> shown_;
  int width_ = 0, height_ = 0;  // 0: nothing known
  bool clear_ = false;
  int attr_ = -1;            // current SGR state, -1 unknown
  int row_ = -1, col_ = -1;  // terminal cursor, 0-based; -1 unknown
  int shape_ = -1;           // CursorShape last set, -1 unknown
  int visible_ = -1;         // 0 hidden, 1 shown, -1 unknown
  bool known_ = false;
};

}  // namespace platform
