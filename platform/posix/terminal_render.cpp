/*
 * Compares each frame with a copy of the cells last sent and appends escape sequences and UTF-8
 * text for the differences. Cursor position, attribute, shape and visibility are tracked beside
 * that copy, with -1 for unknown, so a sequence is left out when the terminal is already in the
 * wanted state. This holds only while the appended bytes reach the terminal in order and nothing
 * else writes there; otherwise Invalidate has to come before the next Render.
 */
#include "platform/posix/terminal_render.h"

#include <algorithm>

#include "base/cp437.h"

namespace platform {

namespace {

// PC colour number (bit 0 blue, 1 green, 2 red) to ANSI (bit 0 red, 1
// green, 2 blue).
constexpr int AnsiColor(int pc) {
  // PC 1 (blue) gives 4 and PC 6 (green and red) gives 3; green keeps its place.
  return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2;
}

constexpr std::string_view kStart = "\x1b[?1036h\x1b[?7l";
constexpr std::string_view kRestoreDecscusr = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036l\x1b[?7h";
constexpr std::string_view kRestoreLinux = "\x1b[0m\x1b[?0c\x1b[?25h\x1b[?1036l\x1b[?7h";

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

size_t GlyphBytes(uint8_t ch) {
  const char32_t cp = kCp437ToUnicode[ch];
  // CP437 characters all lie below U+10000, so three bytes is the longest form.
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

std::string_view ShapeSequence(CursorDialect dialect, CursorShape shape) {
  if (dialect == CursorDialect::LinuxConsole) {
    switch (shape) {
      case CursorShape::Block:
        return "\x1b[?6c";
      case CursorShape::HalfBlock:
        return "\x1b[?4c";
      default:
        return "\x1b[?2c";
    }
  }
  switch (shape) {
    case CursorShape::Block:
      return "\x1b[2 q";
    case CursorShape::HalfBlock:
      return "\x1b[6 q";
    default:
      return "\x1b[4 q";
  }
}

}  // namespace

int SgrForeground(uint8_t attr) {
  return ((attr & 0x08) != 0 ? 90 : 30) + AnsiColor(attr & 0x07);
}

int SgrBackground(uint8_t attr) {
  // Bit 7 is masked off because SgrChange treats it as blink: 0x1F gives 40 + 4 = 44.
  return 40 + AnsiColor(attr >> 4 & 0x07);
}

std::string SgrChange(int from, uint8_t to) {
  if (from == to) return {};
  std::string p;
  auto add = [&p](int n) {
    if (!p.empty()) p += ';';
    AppendNumber(p, n);
  };
  const bool blink = (to & 0x80) != 0;
  if (from < 0) {
    add(0);
    add(SgrForeground(to));
    add(SgrBackground(to));
    if (blink) add(5);
  } else {
    const uint8_t f = static_cast<uint8_t>(from);
    // Bright colours set the bold intensity on some consoles (the Linux
    // console among them); 22 puts it back before a normal colour.
    if ((f & 0x08) != 0 && (to & 0x08) == 0) add(22);
    if (SgrForeground(f) != SgrForeground(to) || ((f & 0x08) != 0 && (to & 0x08) == 0))
      add(SgrForeground(to));
    if (SgrBackground(f) != SgrBackground(to)) add(SgrBackground(to));
    if (((f ^ to) & 0x80) != 0) add(blink ? 5 : 25);
  }
  // Unequal attributes differ in a bit that one of the tests above covers, so p is never empty
  // here; an empty list would reset everything. From 0x1F to 0x07 it is 22;37;40.
  return "\x1b[" + p + "m";
}

std::string_view TerminalRenderer::StartSequence() {
  return kStart;
}

std::string_view TerminalRenderer::FreshLineSequence() {
  return "\x1b[0m\x1b[999;1H\r\n";
}

std::string_view TerminalRenderer::RestoreSequence() const {
  return dialect_ == CursorDialect::LinuxConsole ? kRestoreLinux : kRestoreDecscusr;
}

// Unlike Invalidate, this keeps the cell copy and the cursor position, so it fits only when the
// screen contents and cursor have stayed put.
void TerminalRenderer::Forget() {
  attr_ = -1;
  shape_ = -1;
  visible_ = -1;
}

void TerminalRenderer::Invalidate(bool clear) {
  known_ = false;
  // A clear already asked for survives a later Invalidate(false) until Render carries it out.
  clear_ = clear_ || clear;
  attr_ = -1;
  row_ = col_ = -1;
  shape_ = -1;
  visible_ = -1;
}

size_t TerminalRenderer::CellCost(Cell cell, int attr) const {
  return SgrChange(attr, CellAttr(cell)).size() + GlyphBytes(CellChar(cell));
}

void TerminalRenderer::PutCell(Cell cell, int col, std::string& out) {
  const uint8_t a = CellAttr(cell);
  if (attr_ != a) {
    out += SgrChange(attr_, a);
    attr_ = a;
  }
  AppendUtf8(out, kCp437ToUnicode[CellChar(cell)]);
  // With autowrap off the cursor stays on the last column; treat it as
  // unknown there so the next move is absolute.
  col_ = col + 1 < width_ ? col + 1 : -1;
}

void TerminalRenderer::MoveTo(int row, int col, std::string& out) {
  // The absolute form works from any position. Omitted parameters count as 1, so the top left is
  // just CSI H and row 4, column 0 is CSI 5H.
  std::string best = "\x1b[";
  if (row > 0 || col > 0) AppendNumber(best, row + 1);
  if (col > 0) {
    best += ';';
    AppendNumber(best, col + 1);
  }
  best += 'H';
  // Relative moves need a known column on the same row, and replace the absolute form only when
  // shorter.
  if (row_ == row && col_ >= 0) {
    std::string alt;
    auto forward = [](std::string& s, int n) {
      s += "\x1b[";
      if (n > 1) AppendNumber(s, n);
      s += 'C';
    };
    if (col == col_) {
      best.clear();
    } else if (col > col_) {
      forward(alt, col - col_);
    } else if (col == 0) {
      alt = "\r";
    } else {
      alt = "\x1b[";
      if (col_ - col > 1) AppendNumber(alt, col_ - col);
      alt += 'D';
      // From column 70 to 1, CSI 69D takes five bytes, but a carriage return and CSI C take four.
      std::string viaCr = "\r";
      forward(viaCr, col);
      if (viaCr.size() < alt.size()) alt = viaCr;
    }
    if (!best.empty() && !alt.empty() && alt.size() < best.size()) best = alt;
  }
  out += best;
  row_ = row;
  col_ = col;
}

void TerminalRenderer::MoveCursor(int col, int row, std::string& out) {
  // Before the first Render there is no size to clamp to, so nothing is appended.
  if (width_ <= 0 || height_ <= 0) return;
  MoveTo(std::clamp(row, 1, height_) - 1, std::clamp(col, 1, width_) - 1, out);
}

void TerminalRenderer::Render(const Frame& frame, std::string& out) {
  const int w = frame.width, h = frame.height;
  // An empty frame leaves a pending clear or full redraw waiting for the next one.
  if (w <= 0 || h <= 0 || frame.cells == nullptr) return;
  const bool all = !known_ || w != width_ || h != height_;
  if (all) {
    // The zeros are only placeholders: with `all` set, no cell is skipped by comparison and each
    // is overwritten as it is drawn.
    shown_.assign(static_cast<size_t>(w) * h, 0);
    width_ = w;
    height_ = h;
  }
  if (clear_) {
    // The reset comes first because some terminals erase with the current background colour.
    out += "\x1b[0m\x1b[H\x1b[2J";
    attr_ = -1;
    row_ = col_ = 0;
    clear_ = false;
  }

  for (int r = 0; r < h; ++r) {
    const Cell* want = frame.cells + static_cast<size_t>(r) * w;
    Cell* have = shown_.data() + static_cast<size_t>(r) * w;
    for (int c = 0; c < w; ++c) {
      if (!all && want[c] == have[c]) continue;
      if (row_ == r && col_ >= 0 && col_ < c) {
        // A short gap of unchanged cells may be cheaper to write again than
        // to jump over.
        std::string move;
        // MoveTo records its target as reached, but this call only measures the move, so the old
        // position is put back.
        const int saveRow = row_, saveCol = col_;
        MoveTo(r, c, move);
        row_ = saveRow, col_ = saveCol;
        size_t rewrite = 0;
        int a = attr_;
        for (int k = col_; k < c && rewrite <= move.size(); ++k) {
          rewrite += CellCost(have[k], a);
          a = CellAttr(have[k]);
        }
        // Four unchanged ASCII cells in the current attribute cost four bytes, the same as CSI 4C,
        // and a tie goes to rewriting; with five the jump wins.
        if (rewrite <= move.size()) {
          for (int k = col_; k < c; ++k) PutCell(have[k], k, out);
        } else {
          out += move;
          row_ = r, col_ = c;
        }
      } else if (row_ != r || col_ != c) {
        MoveTo(r, c, out);
      }
      PutCell(want[c], c, out);
      have[c] = want[c];
    }
  }

  if (frame.cursor == CursorShape::Hidden) {
    if (visible_ != 0) out += "\x1b[?25l";
    visible_ = 0;
  } else {
    // Frame positions are 1-based; row 30 of a 25-row frame ends up on the last row, index 24.
    const int cr = std::clamp(frame.cursorRow, 1, h) - 1;
    const int cc = std::clamp(frame.cursorCol, 1, w) - 1;
    if (row_ != cr || col_ != cc) MoveTo(cr, cc, out);
    if (shape_ != static_cast<int>(frame.cursor)) {
      out += ShapeSequence(dialect_, frame.cursor);
      shape_ = static_cast<int>(frame.cursor);
    }
    if (visible_ != 1) out += "\x1b[?25h";
    visible_ = 1;
  }
  known_ = true;
}

std::string TerminalRenderer::Render(const Frame& frame) {
  std::string out;
  Render(frame, out);
  return out;
}

}  // namespace platform
