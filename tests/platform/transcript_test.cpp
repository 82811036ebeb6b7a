// The plain-text transcript written at each wait for a key.
#include "platform/transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Cell;
using platform::MakeCell;

// A small screen to build frames from.
struct Screen {
  int w, h;
  std::vector<Cell> cells;
  Screen(int width, int height) : w(width), h(height), cells(width * height, MakeCell(' ', 7)) {}
  void Put(int col, int row, const std::string& bytes, uint8_t attr = 0x07) {
    for (size_t i = 0; i < bytes.size(); ++i)
      cells[(row - 1) * w + col - 1 + i] = MakeCell(static_cast<uint8_t>(bytes[i]), attr);
  }
  platform::Frame Frame() const {
    return {cells.data(), w, h, 1, 1, platform::CursorShape::Underline, false};
  }
};

TEST(Transcript, FirstWaitShowsTheRowsThatAreNotBlank) {
  Screen s(10, 4);
  s.Put(1, 1, "Hello");
  s.Put(3, 3, "x");
  platform::Transcript t;
  EXPECT_EQ(t.Capture(s.Frame()), "Hello\n  x\n");
}

TEST(Transcript, OnlyRowsChangedSinceTheLastWait) {
  Screen s(10, 4);
  platform::Transcript t;
  s.Put(1, 1, "one");
  s.Put(1, 2, "two");
  EXPECT_EQ(t.Capture(s.Frame()), "one\ntwo\n");
  EXPECT_EQ(t.Capture(s.Frame()), "");  // nothing changed
  s.Put(1, 2, "TWO");
  s.Put(1, 4, "four");
  EXPECT_EQ(t.Capture(s.Frame()), "TWO\nfour\n");
  s.Put(1, 4, "    ");  // a row that became blank is an empty line
  EXPECT_EQ(t.Capture(s.Frame()), "\n");
}

TEST(Transcript, AttributesAloneDoNotCount) {
  Screen s(10, 2);
  platform::Transcript t;
  s.Put(1, 1, "menu");
  t.Capture(s.Frame());
  s.Put(1, 1, "menu", 0x71);
  EXPECT_EQ(t.Capture(s.Frame()), "");
}

TEST(Transcript, TrailingBlanksRemovedInnerKept) {
  Screen s(12, 1);
  s.Put(1, 1, " a  b   ");
  s.cells[11] = MakeCell(0, 0x07);  // NUL shows as a blank
  platform::Transcript t;
  EXPECT_EQ(t.Capture(s.Frame()), " a  b\n");
}

TEST(Transcript, Utf8GlyphsAndNoControlBytes) {
  Screen s(6, 1);
  s.Put(1, 1, "\xD5\xCD\xB8\x01\x1B\x82");  // frame corner, line, corner, smiley, arrow, e acute
  platform::Transcript t;
  const std::string out = t.Capture(s.Frame());
  EXPECT_EQ(out, "\u2552\u2550\u2555\u263A\u2190\u00E9\n");
  for (unsigned char c : out) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);
}

TEST(Transcript, RowText) {
  const Cell cells[] = {MakeCell('A', 7), MakeCell(0xB1, 7), MakeCell(' ', 0x70)};
  EXPECT_EQ(platform::RowText(cells, 3), "A\u2592");
  EXPECT_EQ(platform::RowText(cells, 0), "");
}

}  // namespace
