/*
 * Checks the toolkit's screen layer against an in-memory console: centring, text output,
 * scrolling, the stack of saved screens, cursor shapes, settings and key discarding. Drawing tests
 * pass toolkit coordinates and read the cells back by real screen position, so the layout's
 * offsets show up in the expected values. Console, layout, saved screens and settings outlive a
 * single test. The drawing tests therefore begin with Screen(), which sets up a new memory console
 * and initialises the toolkit on it, and tests that change colours or other settings hold a
 * ScopedSettings so that later tests still find the defaults.
 */
#include "tui/screen.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/keys.h"
#include "platform/console.h"
#include "screen_text.h"
#include "tui/settings.h"

namespace tui {
namespace {

using platform::CursorShape;
using platform::TheConsole;
using tuitest::AttrAt;
using tuitest::CharAt;

// The order matters: InitToolkit derives the layout from the console's size and colour mode, so
// the memory console has to be in place first. It also empties the saved-screen stack, which lets
// a test count ScreenDepth from 0. The returned device gives access to the refresh counter and the
// key queue.
platform::MemoryDevice& Screen(int w, int h, bool mono = false) {
  auto& dev = platform::UseMemoryConsole(w, h, mono);
  InitToolkit();
  return dev;
}

// Offsets are half the difference from 80x25, rounded toward zero: 30 rows give (30 - 25) / 2 = 2,
// and 24 rows give 0. They are stored in a byte, so 20 rows give -2, kept as 254. Row centring is
// on for any height here other than 25, even when the offset is 0, while column centring needs
// more than 80 columns: 70 leaves it off, 81 turns it on with offset 0.
TEST(ScreenLayoutTest, CentringBySize) {
  const struct {
    int w, h;
    bool rowOn;
    uint8_t rowOff;
    bool colOn;
    uint8_t colOff;
  } cases[] = {
      {80, 25, false, 0, false, 0}, {120, 30, true, 2, true, 20}, {100, 25, false, 0, true, 10},
      {70, 25, false, 0, false, 0}, {80, 24, true, 0, false, 0},  {80, 20, true, 254, false, 0},
      {81, 25, false, 0, true, 0},  {80, 50, true, 12, false, 0}, {120, 50, true, 12, true, 20},
      {80, 26, true, 0, false, 0},
  };
  for (const auto& c : cases) {
    Screen(c.w, c.h);
    const ScreenLayout& l = Layout();
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(l.Rows, c.h) << name;
    EXPECT_EQ(l.Columns, c.w) << name;
    // Two bytes for each cell, the character and its attribute.
    EXPECT_EQ(l.BufferSize, static_cast<uint32_t>(c.w * c.h * 2)) << name;
    EXPECT_EQ(l.RowCentring, c.rowOn) << name;
    EXPECT_EQ(l.RowOffset, c.rowOff) << name;
    EXPECT_EQ(l.ColCentring, c.colOn) << name;
    EXPECT_EQ(l.ColOffset, c.colOff) << name;
    EXPECT_TRUE(l.IsColor) << name;
  }
}

TEST(ScreenLayoutTest, MonochromeAndInputColours) {
  ScopedSettings keep;
  // Set before Screen() on purpose: initialising on a monochrome console has to replace these two
  // colours with 0x0F and 0x1F.
  SetInputColors(0x21, 0x03);
  Screen(80, 25, true);
  EXPECT_FALSE(Layout().IsColor);
  EXPECT_EQ(Colors().Input, 0x0F);
  EXPECT_EQ(Colors().InputDone, 0x1F);
}

TEST(ScreenLayoutTest, PositionsMoveWithTheLayout) {
  const struct {
    int w, h;
    int wantCol, wantRow;  // where toolkit (1, 3) lands
  } cases[] = {{80, 25, 1, 3}, {120, 30, 21, 5}, {100, 25, 11, 3},
               {70, 25, 1, 3}, {80, 24, 1, 3},   {80, 20, 1, 1}};
  // The offset is added in byte arithmetic. On 80x20, row 3 + 254 = 257, which wraps to 1, so a
  // stored 254 acts as -2.
  for (const auto& c : cases) {
    Screen(c.w, c.h);
    PutText(1, 3, 0x4E, 0, "Q");
    EXPECT_EQ(CharAt(c.wantCol, c.wantRow), 'Q') << c.w << "x" << c.h;
    EXPECT_EQ(AttrAt(c.wantCol, c.wantRow), 0x4E) << c.w << "x" << c.h;
  }
}

TEST(ScreenLayoutTest, WrappedRowsBeforeTheBufferAreDropped) {
  // 20 rows: offset -2, so toolkit rows 1 and 2 become 255 and 0.
  Screen(80, 20);
  const auto before = tuitest::TakeSnapshot();
  PutText(1, 1, 0x70, 0, "AB");
  PutText(1, 2, 0x70, 0, "AB");
  PutText(1, 2, 0x70, 40, "AB");  // 40 cells of row 0: all before the buffer
  EXPECT_EQ(tuitest::TakeSnapshot(), before);
}

// A 120x30 console starts with both switches on, so going back to true here also goes back to what
// the layout had chosen. The first argument acts on rows and the second on columns, as the mixed
// call shows.
TEST(SetCentringTest, SaveAndRestore) {
  Screen(120, 30);
  SetCentring(false, true);
  EXPECT_FALSE(Layout().RowCentring);
  EXPECT_TRUE(Layout().ColCentring);
  SetCentring(true, true);
  EXPECT_TRUE(Layout().RowCentring);
  EXPECT_TRUE(Layout().ColCentring);
  SetCentring(false, false);
  EXPECT_FALSE(Layout().RowCentring);
  EXPECT_FALSE(Layout().ColCentring);
  SetCentring(true, true);
  EXPECT_TRUE(Layout().RowCentring);
  EXPECT_TRUE(Layout().ColCentring);
}

// The guard puts back the switches it found, not "on", also when a failure
// leaves its scope, and leaves the axes it was not given alone.
TEST(ScopedCentringTest, RestoresWhatItFound) {
  Screen(120, 30);  // both switches on
  {
    const ScopedCentring both(ScopedCentring::kBoth);
    EXPECT_FALSE(Layout().RowCentring);
    EXPECT_FALSE(Layout().ColCentring);
    {
      // The inner guard must put back "off" when it ends. A guard that simply switched centring on
      // would fail the check after this block and break the outer guard's scope.
      const ScopedCentring rows(ScopedCentring::kRows);  // nested: finds them off
    }
    EXPECT_FALSE(Layout().RowCentring);
  }
  EXPECT_TRUE(Layout().RowCentring);
  EXPECT_TRUE(Layout().ColCentring);

  try {
    const ScopedCentring rows(ScopedCentring::kRows);
    EXPECT_FALSE(Layout().RowCentring);
    EXPECT_TRUE(Layout().ColCentring);
    SetCentringSwitchesForTest(false, false);  // columns: not its axis, stays as set
    // Unwinding destroys the guard before the handler runs, so the checks below see rows back on.
    // Columns stay off because a kRows guard does not write that axis.
    throw std::runtime_error("failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(Layout().RowCentring);
  EXPECT_FALSE(Layout().ColCentring);

  Screen(80, 25);  // both switches off: they stay off
  { const ScopedCentring both(ScopedCentring::kBoth); }
  EXPECT_FALSE(Layout().RowCentring);
  EXPECT_FALSE(Layout().ColCentring);
}

TEST(PutTextTest, CasesAt80x25) {
  // The attribute byte is appended on its own because a hex escape takes every hex digit that
  // follows: "\x0EB" would be read as one character.
  const std::string switched = std::string("A") + kColorSwitch + '\x0E' + "B";
  // A colour switch and its attribute byte take no cell and do not count toward the width:
  // "switch" shows A and B plus four blanks for width 6. Padding uses the attribute in force at
  // the end of the text. Width 0 means no padding and no cut, and a switch with no byte after it
  // draws nothing.
  const struct {
    const char* name;
    uint8_t width;
    std::string text;
    std::string wantChars;  // row 1 from column 1, 12 cells
    std::string wantAttrs;  // 'n' 0x07, 'h' 0x0E, '-' untouched (0x5F)
  } cases[] = {
      {"pad", 10, "ab", "ab        ##", "nnnnnnnnnn--"},
      {"cut", 5, "abcdefg", "abcde#######", "nnnnn-------"},
      {"switch", 6, switched, "AB    ######", "nhhhhh------"},
      {"width0 empty", 0, "", "############", "------------"},
      {"width0 text", 0, "abc", "abc#########", "nnn---------"},
      {"switch at end", 0, std::string("ab") + kColorSwitch, "ab##########", "nn----------"},
      {"switch only", 3, std::string(1, kColorSwitch) + '\x0E', "   #########", "hhh---------"},
  };
  for (const auto& c : cases) {
    Screen(80, 25);
    // Neither '#' nor 0x5F occurs in the written text, so an untouched cell can be told from a
    // written one by character and by attribute.
    FillScreen('#', 0x5F);
    PutText(1, 1, 0x07, c.width, c.text);
    std::string chars, attrs;
    for (int col = 1; col <= 12; ++col) {
      chars += static_cast<char>(CharAt(col, 1));
      const uint8_t a = AttrAt(col, 1);
      attrs += a == 0x07 ? 'n' : a == 0x0E ? 'h' : a == 0x5F ? '-' : '?';
    }
    EXPECT_EQ(chars, c.wantChars) << c.name;
    EXPECT_EQ(attrs, c.wantAttrs) << c.name;
  }
}

// A width of 200 pads only to 80 cells. Without the cap the blanks would run on into row 2, which
// must still be all '#'.
TEST(PutTextTest, WidthIsCappedAtTheScreenWidth) {
  Screen(80, 25);
  FillScreen('#', 0x07);
  PutText(1, 1, 0x70, 200, "x");
  EXPECT_EQ(platform::RowBytes(TheConsole(), 1), "x" + std::string(79, ' '));
  EXPECT_EQ(platform::RowBytes(TheConsole(), 2), std::string(80, '#'));
}

TEST(PutTextTest, NeverPastTheBufferEnd) {
  Screen(80, 25);
  FillScreen('#', 0x07);
  PutText(75, 25, 0x70, 10, "abcdefghij");
  // Columns 75 to 80 leave room for six of the ten characters. The substring starts at column 73,
  // hence the two '#' in front.
  EXPECT_EQ(platform::RowBytes(TheConsole(), 25).substr(72), "##abcdef");
  PutText(80, 25, 0x70, 0, std::string(300, 'z'));
  EXPECT_EQ(CharAt(80, 25), 'z');
  PutText(1, 200, 0x70, 80, "far below");  // starts past the end: nothing
  EXPECT_EQ(TheConsole().CellCount(), 80u * 25u);
}

// Cells are addressed as one run through the buffer, so text passing column 80 goes on at column 1
// of the next row. Unlike WriteText, PutText must leave the console's cursor and text attribute as
// they were.
TEST(PutTextTest, TextRunsOnIntoTheNextRowAndLeavesCursorAndAttr) {
  Screen(80, 25);
  TheConsole().GotoXY(5, 6);
  TheConsole().SetTextAttr(0x1F);
  PutText(79, 1, 0x70, 0, "abc");
  EXPECT_EQ(CharAt(79, 1), 'a');
  EXPECT_EQ(CharAt(80, 1), 'b');
  EXPECT_EQ(CharAt(1, 2), 'c');
  EXPECT_EQ(TheConsole().WhereX(), 5);
  EXPECT_EQ(TheConsole().WhereY(), 6);
  EXPECT_EQ(TheConsole().TextAttr(), 0x1F);
}

TEST(PutTextTest, TextIsCutAt255Bytes) {
  Screen(255, 2);
  // With centring on, a 255x2 console would move the text away from (1, 1). Switched off, 255
  // bytes fill row 1 exactly and a 256th would show at column 1 of row 2.
  SetCentringSwitchesForTest(false, false);
  PutText(1, 1, 0x07, 0, std::string(255, 'a') + "bbbb");
  EXPECT_EQ(CharAt(255, 1), 'a');
  EXPECT_EQ(CharAt(1, 2), ' ');
}

// WriteText leaves traces that PutText does not: the cursor ends on the first cell of the text,
// and the console keeps the last attribute used. Note that tuitest::Text takes the row first, then
// the two columns.
TEST(WriteTextTest, SwitchMidTextAndCursor) {
  auto& con = TheConsole();
  Screen(80, 25);
  WriteText(3, 4, 0x07, 0, std::string("ab") + kColorSwitch + '\x4F' + "cd");
  EXPECT_EQ(tuitest::Text(4, 3, 7), "abcd ");
  EXPECT_EQ(AttrAt(3, 4), 0x07);
  EXPECT_EQ(AttrAt(4, 4), 0x07);
  EXPECT_EQ(AttrAt(5, 4), 0x4F);
  EXPECT_EQ(AttrAt(6, 4), 0x4F);
  EXPECT_EQ(con.TextAttr(), 0x4F);
  EXPECT_EQ(con.WhereX(), 3);
  EXPECT_EQ(con.WhereY(), 4);
}

TEST(WriteTextTest, WidthCutsAndPads) {
  Screen(80, 25);
  FillScreen('#', 0x07);
  WriteText(1, 1, 0x70, 4, std::string("ab") + kColorSwitch + '\x1E' + "cdef");
  EXPECT_EQ(tuitest::Text(1, 1, 6), "abcd##");
  EXPECT_EQ(AttrAt(3, 1), 0x1E);
  WriteText(1, 2, 0x70, 6, std::string("ab") + kColorSwitch + '\x1E');
  EXPECT_EQ(tuitest::Text(2, 1, 7), "ab    #");
  EXPECT_EQ(AttrAt(6, 2), 0x1E);  // blanks in the attribute after the switch
  EXPECT_EQ(TheConsole().TextAttr(), 0x1E);
}

// The cursor is reported in real screen coordinates, with the offsets 20 and 2 already added.
TEST(WriteTextTest, Centred) {
  Screen(120, 30);
  WriteText(1, 1, 0x07, 0, "X");
  EXPECT_EQ(CharAt(21, 3), 'X');
  EXPECT_EQ(TheConsole().WhereX(), 21);
  EXPECT_EQ(TheConsole().WhereY(), 3);
}

TEST(FillScreenTest, EveryCellAndAFullRefresh) {
  auto& dev = Screen(100, 30);
  const int before = dev.fullRefreshes;
  FillScreen(177, 0x07);
  EXPECT_EQ(dev.fullRefreshes, before + 1);
  for (int r = 1; r <= 30; ++r)
    EXPECT_EQ(platform::RowBytes(TheConsole(), r), std::string(100, '\xB1'));
  EXPECT_EQ(AttrAt(100, 30), 0x07);
}

TEST(ScreenStackTest, PushPop) {
  auto& dev = Screen(80, 25);
  FillScreen('a', 0x07);
  const auto a = tuitest::TakeSnapshot();
  PushScreen();
  FillScreen('b', 0x07);
  const auto b = tuitest::TakeSnapshot();
  PushScreen();
  EXPECT_EQ(ScreenDepth(), 2);
  FillScreen('c', 0x07);
  // The counter only grows, so the test compares against its value just before the pop.
  const int full = dev.fullRefreshes;
  PopScreen();
  EXPECT_EQ(dev.fullRefreshes, full + 1);
  EXPECT_EQ(tuitest::TakeSnapshot(), b);
  PopScreen();
  EXPECT_EQ(tuitest::TakeSnapshot(), a);
  EXPECT_EQ(ScreenDepth(), 0);
}

TEST(ScreenStackTest, PopOnEmptyStackChangesNothing) {
  Screen(80, 25);
  FillScreen('z', 0x17);
  const auto z = tuitest::TakeSnapshot();
  PopScreen();
  EXPECT_EQ(tuitest::TakeSnapshot(), z);
}

// A push beyond the limit must still be matched by its own pop. If that pop restored the 100th
// screen instead, every outer caller would get back a picture one level too old.
TEST(ScreenStackTest, PushesBeyond100StayPaired) {
  Screen(80, 25);
  for (int i = 0; i < 100; ++i) {
    FillScreen(static_cast<uint8_t>('A' + i % 26), 0x07);
    PushScreen();
  }
  FillScreen('!', 0x07);
  PushScreen();  // the 101st is not kept
  FillScreen('?', 0x07);
  PopScreen();  // pairs with the 101st push: leaves the screen alone
  EXPECT_EQ(CharAt(1, 1), '?');
  PopScreen();  // the 100th screen
  EXPECT_EQ(CharAt(1, 1), 'A' + 99 % 26);
  while (ScreenDepth() > 0) PopScreen();
  EXPECT_EQ(CharAt(1, 1), 'A');
}

TEST(ScreenStackTest, InitToolkitEmptiesTheStack) {
  Screen(80, 25);
  PushScreen();
  PushScreen();
  InitToolkit();
  EXPECT_EQ(ScreenDepth(), 0);
}

// Rows 1..6 of a 10-column screen hold the digits of their row number;
// returns columns 1..6 of rows 1..6 as a picture.
std::string ScrollPicture(bool down, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  Screen(10, 6);
  // Six rows would turn row centring on and shift the PutText calls below, so it is switched off.
  // The column switch is passed through unchanged.
  SetCentringSwitchesForTest(false, Layout().ColCentring);
  for (int r = 1; r <= 6; ++r)
    PutText(1, static_cast<uint8_t>(r), 0x07, 10, std::string(10, '0' + r));
  ScrollRows(x1, y1, x2, y2, down);
  std::string pic;
  for (int r = 1; r <= 6; ++r) pic += platform::RowBytes(TheConsole(), r).substr(0, 6) + "|";
  return pic;
}

// Scrolling up fills the last row of the range from the row below it: rows 2 to 4 take the digits
// 3, 4 and 5. On the last screen row there is nothing below, so it keeps its content. Scrolling
// down never reads above the range, so its first row stays as it was. Ranges are clipped to the
// screen, and a reversed range does nothing.
TEST(ScrollRowsTest, UpAndDown) {
  const struct {
    const char* name;
    bool down;
    uint8_t x1, y1, x2, y2;
    const char* want;
  } cases[] = {
      {"up", false, 2, 2, 4, 4, "111111|233322|344433|455544|555555|666666|"},
      {"down", true, 2, 2, 4, 4, "111111|222222|322233|433344|555555|666666|"},
      {"up to last row", false, 1, 5, 6, 6, "111111|222222|333333|444444|666666|666666|"},
      {"down whole", true, 1, 1, 10, 6, "111111|111111|222222|333333|444444|555555|"},
      {"clipped", false, 0, 0, 200, 200, "222222|333333|444444|555555|666666|666666|"},
      {"empty range", false, 5, 4, 2, 2, "111111|222222|333333|444444|555555|666666|"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScrollPicture(c.down, c.x1, c.y1, c.x2, c.y2), c.want) << c.name;
}

TEST(ScrollRowsTest, IgnoresCentringAndRefreshesFully) {
  auto& dev = Screen(120, 30);
  PutText(1, 1, 0x07, 0, "X");  // screen (21, 3)
  const int full = dev.fullRefreshes;
  // These are real screen positions. If the offsets were added, the scroll would work on column 41
  // and the X would stay on row 3.
  ScrollRows(21, 2, 21, 3, false);
  EXPECT_EQ(CharAt(21, 2), 'X');
  EXPECT_EQ(dev.fullRefreshes, full + 1);
}

// The two "off" calls differ: SetCursorBig(false) hides the cursor, while SetCursorHalf(false)
// goes back to the underline.
TEST(CursorTest, Shapes) {
  Screen(80, 25);
  auto& con = TheConsole();
  CursorOff();
  EXPECT_EQ(con.GetCursorShape(), CursorShape::Hidden);
  CursorOn();
  EXPECT_EQ(con.GetCursorShape(), CursorShape::Underline);
  SetCursorBig(true);
  EXPECT_EQ(con.GetCursorShape(), CursorShape::Block);
  SetCursorBig(false);
  EXPECT_EQ(con.GetCursorShape(), CursorShape::Hidden);
  SetCursorHalf(true);
  EXPECT_EQ(con.GetCursorShape(), CursorShape::HalfBlock);
  SetCursorHalf(false);
  EXPECT_EQ(con.GetCursorShape(), CursorShape::Underline);
}

TEST(SettingsTest, ColourSettersAndScopedRestore) {
  // A copy, so the setters below cannot change the values compared at the end.
  const ColorScheme before = Colors();
  {
    ScopedSettings keep;
    SetWindowColors(0x0F, 0x07, 0x0F, 0x70, 0x07, 0x0F, 0x07, 0x0F);
    SetBoxColors(0x70, 0x0F, 0x07, 0x71);
    SetInputColors(0x21, 0x03);
    SetCursorFollowOutput(true);
    SetHelpTopic(9);
    SetBlankChar('.');
    EXPECT_EQ(WindowColor(1), 0x0F);
    // WindowColor counts from 1, so 4 gives the fourth argument, whereas the Window array is
    // indexed from 0.
    EXPECT_EQ(WindowColor(4), 0x70);
    EXPECT_EQ(WindowColor(6), 0x0F);
    EXPECT_EQ(Colors().Status, 0x07);
    EXPECT_EQ(Colors().StatusHigh, 0x0F);
    EXPECT_EQ(Colors().Box, 0x70);
    EXPECT_EQ(Colors().BoxSelectedButton, 0x0F);
    EXPECT_EQ(Colors().BoxButton, 0x07);
    EXPECT_EQ(Colors().BoxText, 0x71);
    EXPECT_EQ(Colors().Input, 0x21);
    EXPECT_EQ(Colors().InputDone, 0x03);
    EXPECT_TRUE(CursorFollowOutput());
    EXPECT_EQ(HelpTopic(), 9);
  }
  EXPECT_EQ(Colors().Window[0], before.Window[0]);
  EXPECT_EQ(Colors().BoxText, before.BoxText);
  EXPECT_FALSE(CursorFollowOutput());
  EXPECT_EQ(HelpTopic(), 0);
  EXPECT_EQ(BlankChar(), 176);
}

// Reads the settings without initialising anything, so it passes only if the tests run before it
// have put back what they changed.
TEST(SettingsTest, Defaults) {
  EXPECT_FALSE(CursorFollowOutput());
  EXPECT_FALSE(ShellKeyEnabled());
  EXPECT_FALSE(FlushKeyboard());
  EXPECT_FALSE(HelpAvailable());
  EXPECT_EQ(HelpTopic(), 0);
  EXPECT_EQ(BlankChar(), 176);
  EXPECT_TRUE(EscRestores());
  EXPECT_FALSE(HelpKeyOff());
  EXPECT_FALSE(KeepLook());
}

TEST(DiscardKeysTest, DropsWaitingKeys) {
  auto& dev = Screen(80, 25);
  dev.PushKeys("abc");
  dev.PushKey(keys::Ext(keys::kF1));
  DiscardKeys();
  EXPECT_EQ(dev.PendingKeys(), 0u);
  EXPECT_FALSE(TheConsole().KeyPressed());
}

}  // namespace
}  // namespace tui

namespace tui {
namespace {

// The largest console the console layer accepts: the buffer is larger than
// 16 bits can count, and every operation still works on all of it.
TEST(ScreenLayoutTest, LargestConsole) {
  Screen(255, 255);
  EXPECT_EQ(Layout().BufferSize, 255u * 255u * 2u);
  // (255 - 25) / 2 = 115, and (255 - 80) / 2 = 87 after rounding down.
  EXPECT_EQ(Layout().RowOffset, 115);
  EXPECT_EQ(Layout().ColOffset, 87);
  FillScreen('a', 0x07);
  PushScreen();
  FillScreen('b', 0x07);
  ScrollRows(1, 1, 255, 255, true);
  PopScreen();
  // The last cell is the one that shows a size cut to 16 bits: 130050 bytes would become 64514,
  // and the restore would stop about halfway, leaving 'b' here.
  EXPECT_EQ(CharAt(255, 255), 'a');
  EXPECT_EQ(CharAt(1, 1), 'a');
}

}  // namespace
}  // namespace tui
