// The terminal renderer: turns frames of the console buffer into the bytes
// that make a VT-style terminal show them. It remembers what the terminal
// shows and sends only the cells that differ, with short cursor moves and
// an SGR only where the attribute changes. Pure: the device writes what it
// returns. Autowrap is off while the program runs (see StartSequence), so
// writing the last column, even the bottom-right cell, never scrolls.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console.h"

namespace platform {

// How cursor shapes are set: DECSCUSR ("CSI n SP q": steady block 2,
// steady underline 4, steady bar 6 for the half block, which has no
// DECSCUSR form) or the Linux console's "CSI ? n c" (2 underline, 4 lower
// half, 6 block), which has the half block itself.
enum class CursorDialect { Decscusr, LinuxConsole };

// What a terminal's entry tells about drawing: its alternate character set
// (acsc, smacs, rmacs, enacs) and its number of colours.
struct TerminfoScreen {
  bool Loaded = false;  // the entry was found
  std::string Acsc, Smacs, Rmacs, Enacs;
  int Colors = -1;  // -1: the entry names none
};

// TerminalGlyphs: how cells reach the terminal. In UTF-8 each code page 437
// byte is sent as its glyph. Otherwise only printable ASCII is sent: a
// frame, shade or block glyph through the alternate character set where the
// entry maps its letter to a printable ASCII byte, every other glyph as its
// nearest ASCII character. Mono: the entry shows no colours; attributes
// become reverse video (a coloured background), bold (a bright foreground),
// underline (blue on black, as a monochrome adapter shows it) and blink.
struct TerminalGlyphs {
  bool Utf8 = true;
  bool Mono = false;
  char Narrow[256] = {};       // without UTF-8: the byte sent for each glyph
  std::bitset<256> Alternate;  // ... sent inside the alternate set
  std::string EnterAlternate, LeaveAlternate, EnableAlternate;
};

// MakeTerminalGlyphs(): the glyphs for a locale that is (or is not) UTF-8
// and the terminal's entry. Padding marks ($<n>) in the entry's strings
// are dropped; an alternate set needs both smacs and rmacs.
TerminalGlyphs MakeTerminalGlyphs(bool utf8, const TerminfoScreen& entry);

// The SGR colour parameters of a PC attribute (PC colour bits 1 blue,
// 2 green, 4 red are ANSI's 4, 2, 1).
int SgrForeground(uint8_t attr);  // 30-37, 90-97 with the bright bit 3
int SgrBackground(uint8_t attr);  // 40-47 from bits 4-6

// SgrChange(): the escape sequence that takes the terminal from attribute
// `from` to `to`, naming only what differs; from < 0 means unknown (the
// sequence then starts with 0 and names everything). Empty when equal.
std::string SgrChange(int from, uint8_t to);
// SgrChangeMono(): the same for a terminal without colours: the attribute
// as reverse, bold, underline and blink (TerminalGlyphs::Mono), always
// starting with 0; empty when both look the same.
std::string SgrChangeMono(int from, uint8_t to);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(CursorDialect dialect = CursorDialect::Decscusr,
                            TerminalGlyphs glyphs = {})
      : dialect_(dialect), glyphs_(std::move(glyphs)) {}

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
  // ModeStartSequence() adds what enables the entry's alternate set, and
  // RestoreSequence() leaves that set.
  static std::string_view StartSequence();
  std::string ModeStartSequence() const;
  std::string RestoreSequence() const;
  // FreshLineSequence(): default attributes, the cursor to the first column
  // of the terminal's last row and a line end there, which scrolls what was
  // drawn up by one and leaves the cursor on an empty line below it.
  static std::string_view FreshLineSequence();
  // EndSequence(): the end of a run: default attributes and the normal
  // character set, the cursor to (col, row) and everything from there to
  // the end of the screen erased, so that the terminal shows its own
  // colours there again.
  std::string EndSequence(int col, int row);
  // EndBelowSequence(): the same from the first column of the row below
  // the `kept` top rows, for an end the program did not prepare (a
  // failure, a signal); at most 24 bytes.
  static std::string EndBelowSequence(int kept);
  // Forget(): after RestoreSequence the attribute and cursor state are the
  // terminal's defaults again; the next Render sets what it needs.
  void Forget();

 private:
  void MoveTo(int row, int col, std::string& out);
  void PutCell(Cell cell, int col, std::string& out);
  size_t CellCost(Cell cell, int attr) const;

  CursorDialect dialect_;
  TerminalGlyphs glyphs_;
  int alternate_ = -1;  // 1 inside the alternate set, 0 outside, -1 unknown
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
