// The terminal renderer, checked by playing its bytes on a small terminal
// model that knows only what the renderer may use (and flags anything else:
// line feeds, writes that would wrap or scroll, SGRs that change nothing).
#ifndef _WIN32
#include "platform/posix/terminal_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::MakeCell;
using platform::TerminalRenderer;

// Swaps the red and blue bits and keeps green, since ANSI has red in bit 0 and the PC has it in
// bit 2. ANSI 4 (blue) gives 1, and ANSI 3 (red and green) gives 6, the PC's brown.
constexpr int PcFromAnsi(int a) {
  return (a & 1) << 2 | (a & 2) | (a & 4) >> 2;
}

// A VT terminal model: glyphs (code points) and PC attributes per cell.
class VtModel {
 public:
  // Attribute -1 equals no PC attribute, so a cell that was never written shows up in Diff even
  // where the frame has a blank.
  VtModel(int w, int h) : w_(w), h_(h), glyph_(w * h, 0), attr_(w * h, -1) {}

  // Nothing is carried over between calls: an escape sequence or a UTF-8 character has to be
  // complete within one string.
  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = bytes[i];
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b == '\r') {
        col_ = 0;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        Error("control byte " + std::to_string(b));
        ++i;
      } else {
        // The lead byte gives the top bits and each following byte adds six: E2 96 92 becomes 2,
        // then 0x96, then 0x2592, the medium shade.
        char32_t cp = b;
        int more = 0;
        if (b >= 0xF0)
          cp = b & 0x07, more = 3;
        else if (b >= 0xE0)
          cp = b & 0x0F, more = 2;
        else if (b >= 0xC0)
          cp = b & 0x1F, more = 1;
        ++i;
        for (; more > 0 && i < bytes.size(); --more, ++i) cp = cp << 6 | (bytes[i] & 0x3F);
        Print(cp);
      }
    }
  }

  // The cells that differ from the frame (empty when the model shows it).
  std::string Diff(const platform::Frame& f) const {
    std::string d;
    for (int r = 0; r < h_; ++r)
      for (int c = 0; c < w_; ++c) {
        // The index uses the model's own width and height, so the frame must have the same size as
        // the model.
        const Cell cell = f.cells[r * w_ + c];
        const size_t k = static_cast<size_t>(r) * w_ + c;
        if (glyph_[k] != platform::kCp437ToUnicode[platform::CellChar(cell)] ||
            attr_[k] != platform::CellAttr(cell))
          d += "(" + std::to_string(c + 1) + "," + std::to_string(r + 1) + ") ";
      }
    return d;
  }

  // Errors pile up and are never cleared, so one bad sequence fails each later check on the same
  // model.
  const std::vector<std::string>& Errors() const { return errors_; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool autowrap = true;
  bool cursorVisible = true;
  bool altSendsEsc = false;
  std::string shape = "default";
  int sgrCount = 0;

 private:
  void Error(const std::string& e) { errors_.push_back(e); }

  // Packs the colours as a PC attribute: blink in bit 7, background in bits 4 to 6, foreground in
  // bits 0 to 3. Yellow (14) on blue (1) gives 0x1E. While either colour is unknown the result is
  // -1.
  int Attr() const { return fg_ < 0 || bg_ < 0 ? -1 : (blink_ ? 0x80 : 0) | bg_ << 4 | fg_; }

  void Print(char32_t cp) {
    if (row_ < 0 || row_ >= h_ || col_ < 0 || col_ >= w_) {
      Error("write outside the screen");
      return;
    }
    // With autowrap on, a glyph in the last column would make the next one wrap, or scroll in the
    // bottom row. This is recorded as an error, but the glyph is still stored.
    if (col_ == w_ - 1 && autowrap) Error("last column written with autowrap on");
    glyph_[row_ * w_ + col_] = cp;
    attr_[row_ * w_ + col_] = Attr();
    // The cursor stays in the last column after writing it, so the renderer has to move it
    // explicitly before writing elsewhere.
    if (col_ < w_ - 1) ++col_;
  }

  size_t Escape(const std::string& s, size_t i) {
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      Error("escape other than CSI");
      return i + 1;
    }
    size_t j = i + 2;
    std::string params;
    // The range takes in the space as well as digits, ';' and '?', so "\x1b[4 q" arrives in Csi as
    // the parameters "4 " with the final 'q'.
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 &&
           static_cast<unsigned char>(s[j]) <= 0x3F)
      params += s[j++];
    if (j >= s.size()) {
      Error("unfinished CSI");
      return j;
    }
    Csi(params, s[j]);
    return j + 1;
  }

  static std::vector<int> Numbers(const std::string& p) {
    std::vector<int> v;
    // -1 marks an omitted number: "" gives {-1} and "5;" gives {5, -1}. Csi can then put in a
    // default, and Sgr reads it as a reset.
    int n = -1;
    for (char c : p) {
      if (c == ';') {
        v.push_back(n);
        n = -1;
      } else if (c >= '0' && c <= '9') {
        n = (n < 0 ? 0 : n * 10) + (c - '0');
      }
    }
    v.push_back(n);
    return v;
  }

  void Csi(const std::string& p, char final) {
    const std::vector<int> n = Numbers(p);
    // A missing, omitted or zero parameter takes the default, so a bare "\x1b[H" goes to row 1,
    // column 1, kept here as 0, 0.
    auto arg = [&n](size_t k, int dflt) { return k < n.size() && n[k] > 0 ? n[k] : dflt; };
    if (!p.empty() && p[0] == '?') {
      const bool on = final == 'h';
      if (p == "?7" && final != 'c')
        autowrap = on;
      else if (p == "?25")
        cursorVisible = on;
      else if (p == "?1036")
        altSendsEsc = on;
      else
        Error("private mode " + p + final);
      return;
    }
    switch (final) {
      case 'H':
        row_ = arg(0, 1) - 1;
        col_ = arg(1, 1) - 1;
        // The position is kept even when it is outside, and Print then refuses to write there
        // instead of indexing past the arrays.
        if (row_ >= h_ || col_ >= w_) Error("CUP outside");
        return;
      case 'C':
        col_ = std::min(col_ + arg(0, 1), w_ - 1);
        return;
      case 'D':
        col_ = std::max(col_ - arg(0, 1), 0);
        return;
      case 'J':
        if (arg(0, 0) != 2) Error("partial erase");
        std::fill(glyph_.begin(), glyph_.end(), U' ');
        // Erased cells get an unknown attribute, so clearing alone never satisfies Diff: each cell
        // has to be written again after it.
        std::fill(attr_.begin(), attr_.end(), -1);
        return;
      case 'q':
        shape = p;  // "2 ", "4 ", "6 ", "0 "
        return;
      case 'm':
        Sgr(n);
        return;
      default:
        Error(std::string("CSI ") + p + final);
    }
  }

  void Sgr(const std::vector<int>& n) {
    ++sgrCount;
    // The attribute is compared before and after the whole sequence, not per number, so "22;37"
    // counts as one change although 22 by itself alters nothing in this model.
    const int before = Attr();
    bool reset = false;
    for (int v : n) {
      if (v <= 0) {
        fg_ = bg_ = -1, blink_ = false, reset = true;
      } else if (v >= 30 && v <= 37) {
        fg_ = PcFromAnsi(v - 30);
      } else if (v >= 90 && v <= 97) {
        fg_ = 8 | PcFromAnsi(v - 90);
      } else if (v >= 40 && v <= 47) {
        bg_ = PcFromAnsi(v - 40);
      } else if (v == 5) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = false;
      } else if (v != 22) {
        Error("SGR " + std::to_string(v));
      }
    }
    // A reset is exempt because it may be needed when the renderer cannot know the terminal's
    // state, and so is the first naming of colours, when the attribute before was still -1.
    if (!reset && before >= 0 && before == Attr()) Error("SGR that changes nothing");
  }

  int w_, h_;
  std::vector<char32_t> glyph_;
  std::vector<int> attr_;
  int row_ = 0, col_ = 0;
  int fg_ = -1, bg_ = -1;
  bool blink_ = false;
  std::vector<std::string> errors_;
};

struct Screen {
  int w, h;
  std::vector<Cell> cells;
  int curCol = 1, curRow = 1;
  CursorShape shape = CursorShape::Hidden;
  Screen(int width, int height, Cell fill = MakeCell(' ', 0x07))
      : w(width), h(height), cells(width * height, fill) {}
  // Columns and rows count from 1. On a 20 x 5 screen, column 20 of row 5 is index 4 * 20 + 19 =
  // 99, the last cell. Text running past the row's end would go on in the next row.
  void Put(int col, int row, const std::string& bytes, uint8_t attr) {
    for (size_t i = 0; i < bytes.size(); ++i)
      cells[(row - 1) * w + col - 1 + i] = MakeCell(static_cast<uint8_t>(bytes[i]), attr);
  }
  void Attr(int col, int row, int n, uint8_t attr) {
    for (int i = 0; i < n; ++i) {
      Cell& c = cells[(row - 1) * w + col - 1 + i];
      c = MakeCell(platform::CellChar(c), attr);
    }
  }
  // The frame points into this screen's cells, so the screen must outlive it.
  platform::Frame Frame(bool full = false) const {
    return {cells.data(), w, h, curCol, curRow, shape, full};
  }
};

// Renders on a model that starts the way the device leaves a terminal.
struct Rig {
  TerminalRenderer renderer;
  VtModel vt;
  // The start sequence has to come first: it turns autowrap off, without which each write to the
  // last column would be an error.
  Rig(int w, int h) : vt(w, h) { vt.Feed(std::string(TerminalRenderer::StartSequence())); }
  // The renderer sends only differences from what it sent before, so its output must reach the
  // model once and in order. Each call checks both the picture and the errors, which makes every
  // Show in a test a full check.
  std::string Show(const Screen& s, bool full = false) {
    const std::string out = renderer.Render(s.Frame(full));
    vt.Feed(out);
    EXPECT_EQ(vt.Diff(s.Frame()), "");
    EXPECT_TRUE(vt.Errors().empty()) << vt.Errors().front();
    return out;
  }
};

TEST(TerminalRender, SgrColoursFollowThePcBits) {
  struct Case {
    uint8_t attr;
    int fg, bg;
  } const cases[] = {
      {0x07, 37, 40},  // light grey on black
      {0x01, 34, 40},  // PC blue is ANSI 4
      {0x04, 31, 40},  // PC red is ANSI 1
      {0x02, 32, 40},  // green stays 2
      {0x06, 33, 40},  // brown: red + green
      {0x03, 36, 40},  // cyan: blue + green
      {0x1E, 93, 44},  // yellow on blue
      {0x71, 34, 47},  // blue on light grey
      {0x4F, 97, 41},  // white on red
      {0x08, 90, 40},  // dark grey
      {0xF0, 30, 47},  // blink bit is not a background bit
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the attribute as a number, since a uint8_t would be streamed
    // as a character.
    EXPECT_EQ(platform::SgrForeground(c.attr), c.fg) << int(c.attr);
    EXPECT_EQ(platform::SgrBackground(c.attr), c.bg) << int(c.attr);
  }
}

TEST(TerminalRender, SgrNamesOnlyWhatChanges) {
  struct Case {
    int from;
    uint8_t to;
    const char* seq;
  } const cases[] = {
      {-1, 0x07, "\x1b[0;37;40m"},  // unknown: reset and name everything
      {-1, 0x8C, "\x1b[0;91;40;5m"}, {0x07, 0x07, ""},        {0x07, 0x0F, "\x1b[97m"},
      {0x0F, 0x07, "\x1b[22;37m"},  // leaving a bright colour resets intensity
      {0x07, 0x17, "\x1b[44m"},      {0x07, 0x87, "\x1b[5m"}, {0x87, 0x07, "\x1b[25m"},
      {0x71, 0x1E, "\x1b[93;44m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::SgrChange(c.from, c.to), c.seq) << c.from << " -> " << int(c.to);
}

TEST(TerminalRender, FirstDrawWritesEveryCell) {
  Rig rig(20, 5);
  Screen s(20, 5, MakeCell(0xB1, 0x07));
  s.Put(1, 1, "\xD5\xCD\xCD\xB8", 0x71);
  s.Put(20, 5, "X", 0x1E);  // bottom-right corner
  const std::string out = rig.Show(s);
  // The shade cells are CP437 byte 0xB1, so finding U+2592 in UTF-8 shows that glyphs are
  // translated on output.
  EXPECT_NE(out.find("\u2592"), std::string::npos);
  EXPECT_EQ(out.find('\n'), std::string::npos);
}

TEST(TerminalRender, FirstDrawEvenWhenNotAskedFull) {
  Rig rig(4, 2);
  Screen s(4, 2);  // all blanks: the terminal's old contents must still go
  EXPECT_FALSE(rig.Show(s, false).empty());
}

TEST(TerminalRender, NothingChangedNothingWritten) {
  Rig rig(10, 3);
  Screen s(10, 3);
  rig.Show(s);
  EXPECT_EQ(rig.Show(s, true), "");  // a full request changes nothing either
}

TEST(TerminalRender, OneChangedCellIsAMoveAndAGlyph) {
  Rig rig(20, 3);
  Screen s(20, 3);
  rig.Show(s);
  s.Put(5, 2, "A", 0x07);
  // The exact strings below depend on the steps before them: each relies on where the last write
  // left the cursor and on the attribute then in force. The cursor is hidden, so no move to its
  // own place is added.
  EXPECT_EQ(rig.Show(s), "\x1b[2;5HA");
  s.Put(6, 2, "B", 0x07);  // the cursor is already there
  EXPECT_EQ(rig.Show(s), "B");
  // After B the cursor is in column 7, so column 12 is five further: "\x1b[5C" takes 4 bytes,
  // "\x1b[2;12H" would take 7.
  s.Put(12, 2, "C", 0x1E);  // five cells on: cursor forward is shorter
  EXPECT_EQ(rig.Show(s), "\x1b[5C\x1b[93;44mC");
  s.Put(1, 2, "D", 0x07);  // back to the first column: CR
  EXPECT_EQ(rig.Show(s), "\r\x1b[22;37;40mD");
  s.Put(2, 3, "E", 0x07);
  EXPECT_EQ(rig.Show(s), "\x1b[3;2HE");
}

TEST(TerminalRender, ShortGapsAreWrittenAgain) {
  Rig rig(20, 2);
  Screen s(20, 2);
  rig.Show(s);
  s.Put(3, 1, "a", 0x07);
  s.Put(5, 1, "b", 0x07);  // one unchanged blank in between
  // Writing the blank again costs one byte, while a cursor forward would cost at least three.
  EXPECT_EQ(rig.Show(s), "\x1b[1;3Ha b");
}

TEST(TerminalRender, CursorShapesAndVisibility) {
  Rig rig(10, 3);
  Screen s(10, 3);
  s.shape = CursorShape::Underline;
  s.curCol = 4, s.curRow = 2;
  std::string out = rig.Show(s);
  // The position comes first, then the shape, and the cursor is made visible last, so it never
  // appears in the wrong place or shape.
  EXPECT_NE(out.find("\x1b[2;4H\x1b[4 q\x1b[?25h"), std::string::npos);
  EXPECT_EQ(rig.vt.row(), 1);
  EXPECT_EQ(rig.vt.col(), 3);
  s.shape = CursorShape::Block;
  EXPECT_EQ(rig.Show(s), "\x1b[2 q");
  s.shape = CursorShape::HalfBlock;
  EXPECT_EQ(rig.Show(s), "\x1b[6 q");  // the half block as a steady bar
  s.shape = CursorShape::Hidden;
  EXPECT_EQ(rig.Show(s), "\x1b[?25l");
  EXPECT_EQ(rig.Show(s), "");
  s.shape = CursorShape::HalfBlock;
  EXPECT_EQ(rig.Show(s), "\x1b[?25h");  // shape still known
}

TEST(TerminalRender, LinuxConsoleCursorShapes) {
  // No VtModel here: it reports private modes ending in 'c' as errors, so the bytes are checked
  // directly.
  TerminalRenderer r(platform::CursorDialect::LinuxConsole);
  Screen s(4, 2);
  s.shape = CursorShape::HalfBlock;
  EXPECT_NE(r.Render(s.Frame()).find("\x1b[?4c"), std::string::npos);
  s.shape = CursorShape::Block;
  EXPECT_EQ(r.Render(s.Frame()), "\x1b[?6c");
  EXPECT_NE(r.RestoreSequence().find("\x1b[?0c"), std::string::npos);
}

TEST(TerminalRender, ModesOnAndOff) {
  EXPECT_EQ(TerminalRenderer::StartSequence(), "\x1b[?1036h\x1b[?7l");
  TerminalRenderer r;
  VtModel vt(4, 2);
  vt.Feed(std::string(TerminalRenderer::StartSequence()));
  EXPECT_FALSE(vt.autowrap);
  EXPECT_TRUE(vt.altSendsEsc);
  // Hidden by hand, so that the check below proves the restore sequence shows the cursor again.
  vt.cursorVisible = false;
  vt.Feed(std::string(r.RestoreSequence()));
  EXPECT_TRUE(vt.autowrap);
  EXPECT_FALSE(vt.altSendsEsc);
  EXPECT_TRUE(vt.cursorVisible);
  EXPECT_EQ(vt.shape, "0 ");
  EXPECT_TRUE(vt.Errors().empty());
  EXPECT_EQ(r.RestoreSequence().substr(0, 4), "\x1b[0m");
}

TEST(TerminalRender, InvalidateClearsAndRedrawsEverything) {
  Rig rig(6, 2);
  Screen s(6, 2, MakeCell('x', 0x17));
  rig.Show(s);
  rig.renderer.Invalidate(true);
  const std::string out = rig.Show(s);
  // The three sequences are 4, 3 and 4 bytes long, 11 together. The attribute reset goes before
  // the erase, so the screen is not cleared in a leftover colour.
  EXPECT_EQ(out.substr(0, 11), "\x1b[0m\x1b[H\x1b[2J");
  // 6 x 2 cells make 12 glyphs, and no escape sequence used here contains an 'x'.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 12);
}

TEST(TerminalRender, ASizeChangeRedrawsEverything) {
  TerminalRenderer r;
  Screen a(4, 2), b(5, 3, MakeCell('b', 0x1F));
  // The model cannot change size, so it has the larger size from the start. The picture is
  // compared only after the second frame, because the first has fewer cells than Diff would read.
  VtModel vt(5, 3);
  vt.Feed(std::string(TerminalRenderer::StartSequence()));
  vt.Feed(r.Render(a.Frame()));
  vt.Feed(r.Render(b.Frame()));
  EXPECT_EQ(vt.Diff(b.Frame()), "");
}

TEST(TerminalRender, RandomChangesAlwaysEndOnTheFrame) {
  Rig rig(30, 8);
  Screen s(30, 8);
  // A fixed seed makes each run play the same changes, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 200; ++round) {
    const int changes = static_cast<int>(next(40));
    for (int k = 0; k < changes; ++k) {
      const int col = static_cast<int>(next(30)) + 1, row = static_cast<int>(next(8)) + 1;
      const uint8_t ch = static_cast<uint8_t>(next(256));
      // About three cells in four keep 0x07, which mixes runs of one attribute with sudden colour
      // changes.
      const uint8_t attr = static_cast<uint8_t>(next(4) == 0 ? next(256) : 0x07);
      s.Put(col, row, std::string(1, static_cast<char>(ch)), attr);
    }
    s.shape = static_cast<CursorShape>(next(4));
    s.curCol = static_cast<int>(next(30)) + 1;
    s.curRow = static_cast<int>(next(8)) + 1;
    rig.Show(s);
    // A hidden cursor may stay wherever the last write ended, so its position counts only while it
    // is visible.
    if (s.shape != CursorShape::Hidden) {
      EXPECT_EQ(rig.vt.row(), s.curRow - 1);
      EXPECT_EQ(rig.vt.col(), s.curCol - 1);
    }
    // Stops at the first bad round, as the model's kept errors would fail all the later ones too.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(TerminalRender, MenuMoveCostsAFewHundredBytes) {
  Rig rig(80, 25);
  Screen s(80, 25, MakeCell(0xB1, 0x07));
  for (int r = 8; r <= 14; ++r) s.Put(26, r, std::string(28, 'M'), 0x07);
  s.Attr(26, 9, 28, 0x71);
  rig.Show(s);
  s.Attr(26, 9, 28, 0x07);
  s.Attr(26, 10, 28, 0x71);
  s.Put(1, 25, std::string(80, 'h'), 0x07);
  const std::string out = rig.Show(s);
  // The changed cells are two menu rows of 28 and a help row of 80, 136 one-byte glyphs, which
  // leaves room for moves and colours. Redrawing all 2000 cells would be far over the limit.
  EXPECT_LT(out.size(), 300u);
}

// ---- outside a UTF-8 locale, and without colours ----

// What a narrow rendering prints, cell by cell in the order written: each
// character with whether it came inside the alternate set (SO/SI or the
// entry's own strings, as given), the escape sequences left out.
struct Printed {
  char ch;
  bool alt;
};
std::vector<Printed> Decode(const std::string& out, const std::string& smacs,
                            const std::string& rmacs) {
  std::vector<Printed> cells;
  bool alt = false;
  for (size_t i = 0; i < out.size();) {
    if (!smacs.empty() && out.compare(i, smacs.size(), smacs) == 0) {
      alt = true;
      i += smacs.size();
    } else if (!rmacs.empty() && out.compare(i, rmacs.size(), rmacs) == 0) {
      alt = false;
      i += rmacs.size();
    } else if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      ++i;
    } else if (out[i] == '\x1b') {
      i += 3;  // a designation: ESC ( B and the like
    } else if (out[i] == '\r') {
      ++i;
    } else {
      cells.push_back({out[i], alt});
      ++i;
    }
  }
  return cells;
}

platform::TerminfoScreen Entry(std::string acsc, std::string smacs, std::string rmacs,
                               int colors = 8, std::string enacs = "") {
  platform::TerminfoScreen e;
  e.Loaded = true;
  e.Acsc = std::move(acsc);
  e.Smacs = std::move(smacs);
  e.Rmacs = std::move(rmacs);
  e.Enacs = std::move(enacs);
  e.Colors = colors;
  return e;
}

const std::string kVt100Acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(TerminalRender, NarrowGlyphsByEntry) {
  // The glyphs drawn: a double-line corner and horizontal, a single
  // vertical, the medium shade, a lower half block, e acute, a letter.
  const std::string glyphs = "\xD5\xCD\xB3\xB1\xDC\x82Z";
  // Each case: the characters sent for the seven glyphs, and which of them
  // inside the alternate set ('*').
  const struct {
    const char* name;
    platform::TerminfoScreen entry;
    std::string smacs, rmacs;
    std::string chars, inSet;
    std::string enable = "";  // what the start sequence adds
  } cases[] = {
      {"xterm: the alternate set for frames, shade and half block",
       Entry(kVt100Acsc, "\x1b(0", "\x1b(B"), "\x1b(0", "\x1b(B", "lqxaseZ", "*****.."},
      {"vt100: SO and SI, padding dropped",
       Entry(kVt100Acsc, "\x0e$<2>", "\x0f$<2/>", -1, "\x1b(B\x1b)0"), "\x0e", "\x0f", "lqxaseZ",
       "*****..", "\x1b(B\x1b)0"},
      {"no alternate set: the nearest ASCII", Entry("", "", ""), "", "", "+=|:_eZ", "......."},
      {"a set that maps to bytes above 127: not used",
       Entry("q\xC4x\xB3l\xDA"
             "a\xB1",
             "\x1b[11m", "\x1b[10m"),
       "\x1b[11m", "\x1b[10m", "+=|:_eZ", "......."},
      {"smacs without rmacs: no alternate set", Entry(kVt100Acsc, "\x0e", ""), "\x0e", "",
       "+=|:_eZ", "......."},
      {"only some letters mapped", Entry("qqxx", "\x0e", "\x0f"), "\x0e", "\x0f", "+qx:_eZ",
       ".**...."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRenderer r(platform::CursorDialect::Decscusr,
                       platform::MakeTerminalGlyphs(false, c.entry));
    Screen s(7, 1);
    s.Put(1, 1, glyphs, 0x07);
    const std::string out = r.Render(s.Frame());
    for (char b : out) EXPECT_LT(static_cast<unsigned char>(b), 0x80u);
    std::string chars, inSet;
    for (const Printed& p : Decode(out, c.smacs, c.rmacs)) {
      chars += p.ch;
      inSet += p.alt ? '*' : '.';
    }
    EXPECT_EQ(chars, c.chars) << out;
    EXPECT_EQ(inSet, c.inSet) << out;
    // The modes: the entry's enabling string at the start, the set left at
    // the end.
    EXPECT_EQ(r.ModeStartSequence(), std::string(TerminalRenderer::StartSequence()) + c.enable);
    if (!c.rmacs.empty()) {
      const std::string restore = r.RestoreSequence();
      EXPECT_EQ(restore.substr(restore.size() - c.rmacs.size()), c.rmacs);
    }
  }
}

// Every glyph of the code page: outside UTF-8 only printable ASCII is sent,
// whatever the entry.
TEST(TerminalRender, NarrowNeverSendsAByteAbove127) {
  for (const auto& entry : {Entry(kVt100Acsc, "\x0e", "\x0f"), Entry("", "", ""),
                            Entry("q\xC4x\xB3", "\x1b[11m", "\x1b[10m")}) {
    TerminalRenderer r(platform::CursorDialect::Decscusr,
                       platform::MakeTerminalGlyphs(false, entry));
    Screen s(16, 16);
    for (int b = 0; b < 256; ++b)
      s.Put(b % 16 + 1, b / 16 + 1, std::string(1, static_cast<char>(b)), static_cast<uint8_t>(b));
    const std::string out = r.Render(s.Frame());
    for (char b : out) {
      const auto u = static_cast<unsigned char>(b);
      EXPECT_TRUE(u < 0x80) << int(u);
    }
    EXPECT_EQ(Decode(out, entry.Smacs, entry.Rmacs).size(), 256u);
  }
  for (int b = 0; b < 256; ++b) {
    const auto a = static_cast<unsigned char>(platform::kCp437ToAscii[b]);
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
  }
}

// In a UTF-8 locale the glyphs are UTF-8 whatever the entry's set.
TEST(TerminalRender, Utf8LocaleIgnoresTheAlternateSet) {
  TerminalRenderer r(platform::CursorDialect::Decscusr,
                     platform::MakeTerminalGlyphs(true, Entry(kVt100Acsc, "\x0e", "\x0f")));
  Screen s(2, 1);
  s.Put(1, 1, "\xD5\xB1", 0x07);
  const std::string out = r.Render(s.Frame());
  EXPECT_NE(out.find("\u2552\u2592"), std::string::npos);
  EXPECT_EQ(out.find('\x0e'), std::string::npos);
  EXPECT_EQ(r.ModeStartSequence(), TerminalRenderer::StartSequence());
}

// An entry without colours: the monochrome look, never a colour.
TEST(TerminalRender, MonoAttributes) {
  EXPECT_TRUE(platform::MakeTerminalGlyphs(true, Entry("", "", "", -1)).Mono);
  EXPECT_TRUE(platform::MakeTerminalGlyphs(false, Entry("", "", "", 2)).Mono);
  EXPECT_FALSE(platform::MakeTerminalGlyphs(true, Entry("", "", "", 8)).Mono);
  EXPECT_FALSE(platform::MakeTerminalGlyphs(true, platform::TerminfoScreen{}).Mono);  // no entry
  const struct {
    int from;
    uint8_t to;
    const char* seq;
  } cases[] = {
      {-1, 0x07, "\x1b[0m"},      // normal
      {-1, 0x70, "\x1b[0;7m"},    // reverse: the selected item, the box
      {-1, 0x0F, "\x1b[0;1m"},    // bright: bold
      {-1, 0x01, "\x1b[0;4m"},    // blue on black: underline
      {-1, 0x08, "\x1b[0m"},      // the shadow stays plain
      {-1, 0x1E, "\x1b[0;7;1m"},  // a coloured background with a bright text
      {-1, 0x87, "\x1b[0;5m"},    // blink
      {0x07, 0x03, ""},           // looks the same
      {0x70, 0x71, ""},          {0x70, 0x07, "\x1b[0m"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::SgrChangeMono(c.from, c.to), c.seq) << c.from << " -> " << int(c.to);
  TerminalRenderer r(platform::CursorDialect::Decscusr,
                     platform::MakeTerminalGlyphs(true, Entry("", "", "", -1)));
  Screen s(4, 2, MakeCell(' ', 0x1E));
  s.Put(1, 2, "ab", 0x71);
  const std::string out = r.Render(s.Frame());
  for (const char* colour : {"[3", "[4", "[9", ";3", ";4", ";9"})
    EXPECT_EQ(out.find(colour), std::string::npos) << colour << " in " << out;
}

// The end of a run: attributes reset and the set left before the cursor
// goes where the program put it and the rest is erased.
TEST(TerminalRender, EndSequences) {
  TerminalRenderer r(platform::CursorDialect::Decscusr,
                     platform::MakeTerminalGlyphs(false, Entry(kVt100Acsc, "\x0e", "\x0f")));
  Screen s(10, 6, MakeCell(0xB1, 0x17));
  r.Render(s.Frame());
  EXPECT_EQ(r.EndSequence(1, 5), "\x1b[0m\x0f\x1b[5H\x1b[J");
  EXPECT_EQ(TerminalRenderer::EndBelowSequence(4), "\x1b[0m\x1b[5;1H\x1b[J");
  EXPECT_EQ(TerminalRenderer::EndBelowSequence(0), "\x1b[0m\x1b[1;1H\x1b[J");
  EXPECT_LE(TerminalRenderer::EndBelowSequence(100000).size(), 24u);
}

}  // namespace
#endif
