// The plain-text transcript written at each wait for a key.
#include "platform/term/transcript.h"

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
  platform::Frame Frame(bool full = false) const {
    return {cells.data(), w, h, 1, 1, platform::CursorShape::Underline, full};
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

// A row that some refresh changed is written at the wait even when it ends
// as it was (the same box closed and drawn again); rows nothing touched
// are not.
TEST(Transcript, RowChangedAndChangedBackIsWrittenAgain) {
  Screen s(10, 3);
  platform::Transcript t;
  s.Put(1, 1, "head");
  s.Put(1, 2, "box");
  t.Capture(s.Frame());
  s.Put(1, 2, "   ");
  t.Note(s.Frame(true));  // the box closes
  s.Put(1, 2, "box");
  t.Note(s.Frame());  // and is drawn again
  EXPECT_EQ(t.Capture(s.Frame()), "box\n");
}

// Rows come in the order in which they were changed, rows of one refresh
// top to bottom.
TEST(Transcript, RowsInTheOrderOfTheirFirstChange) {
  Screen s(10, 4);
  platform::Transcript t;
  s.Put(1, 4, "first");
  t.Note(s.Frame());
  s.Put(1, 1, "second");
  s.Put(1, 2, "second2");
  t.Note(s.Frame());
  s.Put(1, 4, "FIRST");  // a later change keeps the row's place
  EXPECT_EQ(t.Capture(s.Frame()), "FIRST\nsecond\nsecond2\n");
}

// The batch run's pattern: a box closes (its rows go blank), a status line
// is written, a box is drawn on the same rows (blank fill top to bottom,
// then the frame: top and bottom border first, then the sides and lines).
// The status line comes first, then the new box in its own order.
TEST(Transcript, BoxDrawnAfterTheStatusLineFollowsIt) {
  Screen s(12, 6);
  platform::Transcript t;
  s.Put(1, 2, "+--------+");
  s.Put(1, 3, "| ask    |");
  s.Put(1, 4, "+--------+");
  t.Capture(s.Frame());
  for (int r = 2; r <= 4; ++r) s.Put(1, r, "          ");
  t.Note(s.Frame(true));  // the question box closes
  s.Put(1, 6, "working");
  t.Note(s.Frame());
  for (int r = 1; r <= 5; ++r) {
    s.Put(1, r, "          ", 0x70);  // the fill
    t.Note(s.Frame());
  }
  s.Put(1, 1, "+--------+", 0x70);
  t.Note(s.Frame());
  s.Put(1, 5, "+--------+", 0x70);
  t.Note(s.Frame());
  for (int r = 2; r <= 4; ++r) {
    s.Put(1, r, "|        |", 0x70);
    t.Note(s.Frame());
  }
  s.Put(3, 3, "done", 0x70);
  EXPECT_EQ(t.Capture(s.Frame()),
            "working\n+--------+\n|        |\n| done   |\n|        |\n+--------+\n");
}

// A saved screen put back places its rows only until they are drawn on.
TEST(Transcript, RestoredScreenDoesNotFixThePlace) {
  Screen s(10, 3);
  platform::Transcript t;
  s.Put(1, 1, "menu1");
  s.Put(1, 2, "menu2");
  t.Capture(s.Frame());
  s.Put(1, 1, "back1");
  s.Put(1, 2, "back2");
  t.Note(s.Frame(true));  // a pop
  s.Put(1, 3, "status");
  t.Note(s.Frame());
  s.Put(1, 1, "box1 ");
  t.Note(s.Frame());
  s.Put(1, 2, "box2 ");
  EXPECT_EQ(t.Capture(s.Frame()), "status\nbox1\nbox2\n");
}

// The interactive run's pattern, on a shaded background: the menu is drawn
// inactive (its title row changes), the status line is written while the
// file converts, then a box is drawn whose fill clears the title row. The
// wait shows the title row and the status line as they stood while the
// file converted, then the box, top to bottom; the title row is not listed
// first with the box's text.
TEST(Transcript, BoxFillOverARowDrawnBeforeStartsANewMoment) {
  Screen s(12, 6);
  platform::Transcript t;
  for (int r = 1; r <= 5; ++r) s.Put(1, r, "::::::::::::");
  s.Put(1, 2, "::=[menu]=::");
  s.Put(1, 6, "help");
  t.Capture(s.Frame());
  s.Put(1, 2, "::========::");  // the menu drawn inactive
  t.Note(s.Frame());
  s.Put(1, 6, "working");  // the status line while the file converts
  t.Note(s.Frame());
  for (int r = 1; r <= 4; ++r) {
    s.Put(2, r, "          ", 0x70);  // the box's fill
    t.Note(s.Frame());
  }
  s.Put(2, 1, "+--------+", 0x70);
  t.Note(s.Frame());
  s.Put(2, 4, "+--------+", 0x70);
  t.Note(s.Frame());
  for (int r = 2; r <= 3; ++r) {
    s.Put(2, r, "|        |", 0x70);
    t.Note(s.Frame());
  }
  s.Put(4, 2, "done", 0x70);
  EXPECT_EQ(t.Capture(s.Frame()),
            "::========::\n"
            "working\n"
            ":+--------+:\n"
            ":| done   |:\n"
            ":|        |:\n"
            ":+--------+:\n");
}

// Drawing on a row again without clearing it (a title over a frame's top
// border, an item over a window's blank row) keeps the moment: a window
// drawn in one go reads as one picture.
TEST(Transcript, DrawingOverWhatWasDrawnKeepsTheMoment) {
  Screen s(12, 4);
  platform::Transcript t;
  for (int r = 1; r <= 4; ++r) s.Put(1, r, "::::::::::::");
  t.Capture(s.Frame());
  for (int r = 1; r <= 3; ++r) {
    s.Put(2, r, "          ", 0x0B);  // the window's fill
    t.Note(s.Frame());
  }
  s.Put(2, 1, "+--------+", 0x0B);
  t.Note(s.Frame());
  s.Put(2, 3, "+--------+", 0x0B);
  t.Note(s.Frame());
  s.Put(2, 2, "|        |", 0x0B);
  t.Note(s.Frame());
  s.Put(5, 1, " menu ", 0x1E);  // the title over the top border
  t.Note(s.Frame());
  s.Put(3, 2, "item", 0x07);
  EXPECT_EQ(t.Capture(s.Frame()), ":+-- menu +:\n:|item    |:\n:+--------+:\n");
}

// A box's fill places its rows also where it only gives blank cells new
// colours (over a window's blank row); a highlight (glyphs in new colours)
// places nothing.
TEST(Transcript, FillOfBlankCellsPlacesTheRowHighlightDoesNot) {
  Screen s(12, 4);
  platform::Transcript t;
  s.Put(1, 1, "+--------+", 0x0B);
  s.Put(1, 2, "|        |", 0x0B);
  s.Put(1, 3, "|item    |", 0x0B);
  s.Put(1, 4, "+--------+", 0x0B);
  t.Capture(s.Frame());
  s.Put(2, 3, "item    ", 0x71);  // the highlight bar
  t.Note(s.Frame());
  for (int r = 1; r <= 4; ++r) {
    s.Put(3, r, "      ", 0x70);  // the box's fill
    t.Note(s.Frame());
  }
  s.Put(3, 1, "+----+", 0x70);
  t.Note(s.Frame());
  s.Put(3, 4, "+----+", 0x70);
  t.Note(s.Frame());
  for (int r = 2; r <= 3; ++r) {
    s.Put(3, r, "|", 0x70);
    s.Put(8, r, "|", 0x70);
    t.Note(s.Frame());
  }
  EXPECT_EQ(t.Capture(s.Frame()), "+-+----+-+\n| |    | |\n|i|    | |\n+-+----+-+\n");
}

// A saved screen put back over a row drawn since the last wait ends the
// moment too: what that row showed is written before what came back.
TEST(Transcript, ScreenPutBackOverARowDrawnStartsANewMoment) {
  Screen s(10, 3);
  platform::Transcript t;
  s.Put(1, 1, "menu");
  s.Put(1, 3, "help");
  t.Capture(s.Frame());
  s.Put(1, 3, "working ");
  t.Note(s.Frame());
  s.Put(1, 1, "back");
  s.Put(1, 3, "help    ");
  t.Note(s.Frame(true));  // a saved screen put back
  EXPECT_EQ(t.Capture(s.Frame()), "working\nback\nhelp\n");
}

TEST(Transcript, IncompleteLineNamesTheReason) {
  EXPECT_EQ(platform::TranscriptIncompleteLine("No space left on device"),
            "tolupd: the transcript on standard output is incomplete: No space left on device\n");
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
