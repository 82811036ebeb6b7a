/*
 * Draws frames on an in-memory console and compares the characters and attributes left there with
 * expected pictures. The drawing tests first pick a line set with SelectBoxCharsFor, a choice that
 * outlives a single test, then call Screen for a fresh background and only then DrawFrame. Shadows
 * are recognised by their attribute 0x08 alone, since they keep the characters beneath.
 */
#include "tui/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/system.h"
#include "screen_text.h"
#include "tui/screen.h"

namespace tui {
namespace {

using tuitest::AttrAt;
using tuitest::CharAt;

// The fill of 0xB1 in 0x07 makes untouched cells stand out from the frame, its colours and the
// shadow.
void Screen(int w, int h) {
  platform::UseMemoryConsole(w, h);
  InitToolkit();
  FillScreen(0xB1, 0x07);
}

TEST(BoxCharsTest, ChosenByCodePage) {
  const struct {
    int codePage;
    BoxCharSet want;
  } cases[] = {{850, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}},
               {1252, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}},
               {437, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}},
               {852, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}}};
  for (const auto& c : cases) {
    SelectBoxCharsFor(c.codePage);
    const BoxCharSet& b = BoxChars();
    EXPECT_EQ(b.TopLeft, c.want.TopLeft) << c.codePage;
    EXPECT_EQ(b.TopRight, c.want.TopRight) << c.codePage;
    EXPECT_EQ(b.BottomLeft, c.want.BottomLeft) << c.codePage;
    EXPECT_EQ(b.BottomRight, c.want.BottomRight) << c.codePage;
    EXPECT_EQ(b.Horizontal, c.want.Horizontal) << c.codePage;
    EXPECT_EQ(b.Vertical, c.want.Vertical) << c.codePage;
  }
  // The expected corner is worked out from the host's own code page, so the result does not depend
  // on the machine.
  SelectBoxChars();
  EXPECT_EQ(BoxChars().TopLeft, platform::AnsiCodePage() == 850 ? 0xDA : 0xD5);
}

TEST(DrawFrameTest, DoubleLineSetGolden) {
  SelectBoxCharsFor(1252);
  Screen(80, 25);
  // The frame covers columns 10 to 20 and rows 5 to 8; its shadow is column 21 from row 6 down and
  // row 9 from column 12.
  DrawFrame(10, 5, 20, 8, 0x1E);
  using tuitest::Rep;
  const std::string pic[] = {
      //  cols 9..23
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",            // row 4
      "▒╒" + Rep("═", 9) + "╕▒▒▒",  // row 5
      "▒│▒▒▒▒▒▒▒▒▒│▒▒▒",            // row 6: interior untouched
      "▒│▒▒▒▒▒▒▒▒▒│▒▒▒",            // row 7
      "▒╘" + Rep("═", 9) + "╛▒▒▒",  // row 8
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",            // row 9 (shadow keeps characters)
  };
  for (int r = 4; r <= 9; ++r) EXPECT_EQ(tuitest::Text(r, 9, 23), pic[r - 4]) << "row " << r;
  // '.' background, 'F' frame, 's' shadow
  const std::map<uint8_t, char> legend = {{0x07, '.'}, {0x1E, 'F'}, {0x08, 's'}};
  const std::string attrs[] = {
      "...............",  // row 4
      ".FFFFFFFFFFF...",  // row 5: no shadow beside the top row
      ".F.........Fs..",  // row 6
      ".F.........Fs..",  // row 7
      ".FFFFFFFFFFFs..",  // row 8
      "...ssssssssss..",  // row 9: columns 12 to 21
  };
  for (int r = 4; r <= 9; ++r)
    EXPECT_EQ(tuitest::Attrs(r, 9, 23, legend), attrs[r - 4]) << "row " << r;
}

TEST(DrawFrameTest, SingleLineSet) {
  SelectBoxCharsFor(850);
  Screen(80, 25);
  DrawFrame(10, 5, 20, 8, 0x70);
  EXPECT_EQ(tuitest::Text(5, 10, 20), "┌" + tuitest::Rep("─", 9) + "┐");
  EXPECT_EQ(tuitest::Text(6, 10, 10), "│");
  EXPECT_EQ(tuitest::Text(8, 10, 20), "└" + tuitest::Rep("─", 9) + "┘");
}

TEST(DrawFrameTest, ShadowLimits) {
  SelectBoxCharsFor(1252);
  const struct {
    const char* name;
    uint8_t x1, y1, x2, y2;
    bool rightShadow, bottomShadow;
  } cases[] = {
      {"bottom 22", 10, 5, 20, 22, true, true},  {"bottom 23", 10, 5, 20, 23, true, false},
      {"bottom 24", 10, 5, 20, 24, true, false}, {"bottom 25", 10, 5, 20, 25, true, false},
      {"right 79", 60, 5, 79, 8, true, true},    {"right 80", 60, 5, 80, 8, false, true},
  };
  for (const auto& c : cases) {
    Screen(80, 25);
    DrawFrame(c.x1, c.y1, c.x2, c.y2, 0x70);
    // The right shadow is looked for beside the bottom row because the top row has none.
    if (c.x2 < 80) {
      EXPECT_EQ(AttrAt(c.x2 + 1, c.y2) == 0x08, c.rightShadow) << c.name;
    } else {
      EXPECT_NE(AttrAt(1, c.y2 + 1), 0x08) << c.name;  // nothing wraps to the next row
    }
    // A bottom shadow is expected only up to y2 = 22; with y2 = 25 there is no row below to read.
    if (c.y2 < 25) {
      EXPECT_EQ(AttrAt(c.x1 + 2, c.y2 + 1) == 0x08, c.bottomShadow) << c.name;
    }
    if (c.bottomShadow) {
      EXPECT_NE(AttrAt(c.x1 + 1, c.y2 + 1), 0x08) << c.name;
      // With x2 = 80 the shadow would end in column 81, so it stops at 80.
      EXPECT_EQ(AttrAt(std::min(c.x2 + 1, 80), c.y2 + 1), 0x08) << c.name;
    }
    EXPECT_NE(AttrAt(c.x2 + 1, c.y1), 0x08) << c.name;
  }
}

TEST(DrawFrameTest, NarrowFrameHasCornersOnly) {
  SelectBoxCharsFor(1252);
  Screen(80, 25);
  DrawFrame(10, 5, 11, 6, 0x70);
  EXPECT_EQ(tuitest::Text(5, 9, 12), "▒╒╕▒");
  EXPECT_EQ(tuitest::Text(6, 9, 12), "▒╘╛▒");
}

TEST(DrawFrameTest, CentredOn120x30) {
  SelectBoxCharsFor(1252);
  Screen(120, 30);
  // The 80x25 layout is centred, (120-80)/2 = 20 columns and (30-25)/2 = 2 rows in, so corner (10,
  // 5) lands on (30, 7).
  DrawFrame(10, 5, 20, 8, 0x70);
  EXPECT_EQ(CharAt(30, 7), 0xD5);
  EXPECT_EQ(CharAt(40, 10), 0xBE);
  for (int r = 8; r <= 10; ++r) EXPECT_EQ(AttrAt(41, r), 0x08) << r;
  EXPECT_NE(AttrAt(41, 7), 0x08);
  for (int c = 32; c <= 41; ++c) EXPECT_EQ(AttrAt(c, 11), 0x08) << c;
  EXPECT_NE(AttrAt(31, 11), 0x08);
}

TEST(DrawFrameTest, OffScreenFrameIsSafe) {
  SelectBoxCharsFor(1252);
  Screen(80, 25);
  // The far corner lies off the screen, yet the top left one at (70, 20) must still be drawn.
  DrawFrame(70, 20, 255, 255, 0x70);  // clipped by the buffer, no crash
  DrawFrame(0, 0, 5, 5, 0x70);
  EXPECT_EQ(CharAt(70, 20), 0xD5);
}

}  // namespace
}  // namespace tui
