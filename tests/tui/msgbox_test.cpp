#include "tui/msgbox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"
#include "screen_text.h"
#include "tui/frame.h"
#include "tui/help.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace tui {
namespace {

using keys::Ext;

// Every test puts the toolkit settings back (the menu sets HelpTopic).
class MessageBoxTest : public ::testing::Test {
  ScopedSettings keep_;
};

using tuitest::Rep;

// The colour scheme of a colour screen, a background of shade blocks.
platform::MemoryDevice& Screen(int w, int h) {
  auto& dev = platform::UseMemoryConsole(w, h);
  InitToolkit();
  SelectBoxCharsFor(1252);
  SetBoxColors(0x70, 0x1E, 0x10, 0x70);
  FillScreen(0xB1, 0x07);
  dev.recordWaits = true;
  return dev;
}

const CharSet kEnterEsc = MakeCharSet({keys::kEnter, keys::kEsc});

// The two-line box with one "Ok" button whose placement the toolkit's
// documentation gives, cell for cell, as shown while it waits for a key.
TEST_F(MessageBoxTest, ExampleBoxGolden) {
  ScopedSettings keep;
  auto& dev = Screen(80, 25);
  const auto before = tuitest::TakeSnapshot();
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, "The quick brown fox jumps over");  // 30 characters
  BoxAddLine(box, "a lazy dog");
  BoxAddButton(box, "Ok");
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(BoxRun(box), 'O');
  BoxDone(box);
  ASSERT_EQ(dev.waits.size(), 1u);
  const auto& shown = dev.waits[0];

  // Columns 18 to 63, rows 7 to 17.
  const std::string bg2 = "▒▒", bg3 = "▒▒▒";
  const std::string blank39(39, ' ');
  const std::string text[] = {
      Rep("▒", 46),                                             // 7
      bg2 + "╒" + Rep("═", 39) + "╕" + bg3,                     // 8: top border
      bg2 + "│" + blank39 + "│" + bg3,                          // 9
      bg2 + "│    The quick brown fox jumps over     │" + bg3,  // 10: line 1 at 25
      bg2 + "│" + std::string(14, ' ') + "a lazy dog" + std::string(15, ' ') + "│" + bg3,  // 11
      bg2 + "│" + blank39 + "│" + bg3,                                                     // 12
      bg2 + "│" + std::string(17, ' ') + "  Ok  ▄" + std::string(15, ' ') + "│" + bg3,     // 13
      bg2 + "│" + std::string(18, ' ') + Rep("▀", 6) + std::string(15, ' ') + "│" + bg3,   // 14
      bg2 + "╘" + Rep("═", 39) + "╛" + bg3,                                                // 15
      Rep("▒", 46),  // 16: shadow row
      Rep("▒", 46),  // 17
  };
  // '.' background 0x07, 'B' box 0x70, 'S' selected button 0x1E, 's' shadow 0x08
  const std::map<uint8_t, char> legend = {{0x07, '.'}, {0x70, 'B'}, {0x1E, 'S'}, {0x08, 's'}};
  const std::string boxRow = ".." + std::string(41, 'B') + "s..";
  const std::string attrs[] = {
      std::string(46, '.'),                                                   // 7
      ".." + std::string(41, 'B') + "...",                                    // 8
      boxRow,                                                                 // 9
      boxRow,                                                                 // 10
      boxRow,                                                                 // 11
      boxRow,                                                                 // 12
      ".." + std::string(18, 'B') + "SSSSSS" + std::string(17, 'B') + "s..",  // 13
      boxRow,                                                                 // 14
      boxRow,                                                                 // 15
      "...." + std::string(40, 's') + "..",  // 16: columns 22 to 61
      std::string(46, '.'),                  // 17
  };
  for (int r = 7; r <= 17; ++r) {
    EXPECT_EQ(tuitest::Text(shown, r, 18, 63), text[r - 7]) << "row " << r;
    EXPECT_EQ(tuitest::Attrs(shown, r, 18, 63, legend), attrs[r - 7]) << "row " << r;
  }
  // Nothing else on the screen changed, and the screen is back afterwards.
  for (int r : {1, 6, 18, 25}) EXPECT_EQ(tuitest::Text(shown, r, 1, 80), Rep("▒", 80)) << r;
  EXPECT_EQ(tuitest::TakeSnapshot(), before);
  EXPECT_EQ(ScreenDepth(), 0);
}

// Keys pressed in a box with the buttons given; what BoxRun returns.
TEST_F(MessageBoxTest, KeysAndResults) {
  const struct {
    const char* name;
    std::vector<const char*> buttons;
    std::vector<uint8_t> extraKeys;
    std::vector<int> script;
    uint8_t want;
  } cases[] = {
      {"enter on button 1", {"Yes", "No"}, {}, {keys::kEnter}, 'Y'},
      {"tab then enter", {"Yes", "No"}, {}, {keys::kTab, keys::kEnter}, 'N'},
      {"tab wraps", {"Yes", "No"}, {}, {keys::kTab, keys::kTab, keys::kEnter}, 'Y'},
      {"right", {"Abort", "Retry", "Ignore"}, {}, {Ext(keys::kRight), keys::kEnter}, 'R'},
      {"left wraps", {"Abort", "Retry", "Ignore"}, {}, {Ext(keys::kLeft), keys::kEnter}, 'I'},
      {"shift-tab wraps", {"Yes", "No"}, {}, {Ext(keys::kShiftTab), keys::kEnter}, 'N'},
      {"one button tab", {"Ok"}, {}, {keys::kTab, Ext(keys::kRight), keys::kEnter}, 'O'},
      {"lower-case y", {"Yes", "No"}, {'N', 'Y'}, {'y'}, 'Y'},
      {"letter of a button", {"Yes", "No"}, {}, {'n'}, 'N'},
      {"esc", {"Ok"}, {}, {keys::kEsc}, 27},
      {"ignored keys",
       {"Ok"},
       {},
       {'x', '1', ' ', Ext(keys::kF5), Ext(keys::kF1), keys::kEnter},
       'O'},
      {"end is O", {"Ok"}, {}, {Ext(keys::kEnd)}, 'O'},
      {"f9 is C", {"Continue"}, {'C'}, {Ext(keys::kF9)}, 'C'},
      {"key set member", {"Ok"}, {'C'}, {'c'}, 'C'},
      {"stored first char", {"ok"}, {}, {keys::kEnter}, 'o'},
      {"alt-z without shell", {"Ok"}, {}, {Ext(keys::kAltZ), keys::kEnter}, 'O'},
      {"script ends: esc", {"Ok"}, {}, {}, 27},
  };
  for (const auto& c : cases) {
    auto& dev = Screen(80, 25);
    MessageBox box;
    CharSet set = kEnterEsc;
    for (uint8_t k : c.extraKeys) set.set(k);
    BoxInit(box, set);
    BoxAddLine(box, "Question?");
    for (const char* b : c.buttons) BoxAddButton(box, b);
    for (int k : c.script) dev.PushKey(k);
    EXPECT_EQ(BoxRun(box), c.want) << c.name;
    BoxDone(box);
    EXPECT_EQ(dev.PendingKeys(), 0u) << c.name;
  }
}

TEST_F(MessageBoxTest, SelectionMovesOnScreen) {
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, std::string(30, 'x'));
  BoxAddButton(box, "Yes");
  BoxAddButton(box, "No");
  dev.PushKey(keys::kTab);
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(BoxRun(box), 'N');
  ASSERT_EQ(dev.waits.size(), 2u);
  // L = 30, B = 3: U = 7, gap = (40 - 14) div 3 = 8; buttons at 29 and 44.
  const std::map<uint8_t, char> legend = {{0x70, 'B'}, {0x1E, 'S'}, {0x10, 'b'}};
  EXPECT_EQ(tuitest::Text(dev.waits[0], 13, 29, 36), "  Yes  ▄");
  EXPECT_EQ(tuitest::Text(dev.waits[0], 13, 44, 51), "  No   ▄");
  EXPECT_EQ(tuitest::Attrs(dev.waits[0], 13, 29, 35, legend), "SSSSSSS");
  EXPECT_EQ(tuitest::Attrs(dev.waits[0], 13, 44, 50, legend), "bbbbbbb");
  EXPECT_EQ(tuitest::Attrs(dev.waits[1], 13, 29, 35, legend), "bbbbbbb");
  EXPECT_EQ(tuitest::Attrs(dev.waits[1], 13, 44, 50, legend), "SSSSSSS");
}

TEST_F(MessageBoxTest, Geometry) {
  const struct {
    const char* name;
    int lineLen, lines, buttons, rows;
    int x1, y1, x2, y2;
  } cases[] = {
      {"example", 30, 2, 1, 25, 20, 8, 60, 15},
      {"68 wide", 68, 15, 1, 25, 1, 2, 79, 22},
      {"no buttons", 30, 2, 0, 25, 20, 9, 60, 14},
      {"50 rows", 30, 2, 1, 50, 20, 21, 60, 28},
      // Too wide for the layout: kept at the 68-character box.
      {"69 wide", 69, 1, 1, 25, 1, 9, 79, 15},
      {"200 wide", 200, 1, 1, 25, 1, 9, 79, 15},
      // Taller than the screen: starts on row 1.
      {"15 lines on 20 rows", 10, 15, 1, 20, 30, 1, 50, 21},
  };
  for (const auto& c : cases) {
    MessageBox box;
    BoxInit(box, kEnterEsc);
    for (int i = 0; i < c.lines; ++i)
      BoxAddLine(box, std::string(static_cast<size_t>(c.lineLen), 'x'));
    for (int i = 0; i < c.buttons; ++i) BoxAddButton(box, "Ok");
    const BoxGeometry g = BoxLayout(box, c.rows);
    EXPECT_EQ(g.X1, c.x1) << c.name;
    EXPECT_EQ(g.Y1, c.y1) << c.name;
    EXPECT_EQ(g.X2, c.x2) << c.name;
    EXPECT_EQ(g.Y2, c.y2) << c.name;
  }
}

TEST_F(MessageBoxTest, LimitsAndCuts) {
  MessageBox box;
  BoxInit(box, kEnterEsc);
  for (int i = 0; i < 16; ++i) BoxAddLine(box, "line");
  EXPECT_EQ(box.Lines.size(), 15u);
  for (int i = 0; i < 6; ++i) BoxAddButton(box, i == 5 ? "Zed" : "Ok");
  EXPECT_EQ(box.Buttons.size(), 5u);
  EXPECT_FALSE(box.Keys.test('Z'));
  EXPECT_TRUE(box.Keys.test('O'));

  MessageBox wide;
  BoxInit(wide, kEnterEsc);
  BoxAddLine(wide, std::string(90, 'w'));
  BoxAddButton(wide, std::string(40, 'b'));
  EXPECT_EQ(wide.Lines[0].size(), 70u);
  EXPECT_EQ(wide.LongestLine, 90);
  EXPECT_EQ(wide.Buttons[0].size(), 25u);
  EXPECT_EQ(wide.LongestButton, 40);
  BoxDone(wide);
  EXPECT_TRUE(wide.Lines.empty());
}

TEST_F(MessageBoxTest, Alignment) {
  const struct {
    uint8_t alignment;
    int wantCol;  // start column of the 10-character line (L = 30, x1 = 20)
  } cases[] = {{0, 35}, {1, 25}, {2, 45}};
  for (const auto& c : cases) {
    auto& dev = Screen(80, 25);
    MessageBox box;
    BoxInit(box, kEnterEsc);
    box.Alignment = c.alignment;
    BoxAddLine(box, std::string(30, 'L'));
    BoxAddLine(box, "0123456789");
    BoxAddButton(box, "Ok");
    BoxRun(box);
    ASSERT_EQ(dev.waits.size(), 1u);
    EXPECT_EQ(tuitest::Text(dev.waits[0], 11, c.wantCol, c.wantCol + 9), "0123456789")
        << int(c.alignment);
    EXPECT_EQ(tuitest::Text(dev.waits[0], 11, c.wantCol - 1, c.wantCol - 1), " ");
  }
}

TEST_F(MessageBoxTest, WideBoxStaysOnTheScreen) {
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, std::string(120, 'W'));  // stored as 70
  BoxAddButton(box, "Ok");
  BoxRun(box);
  ASSERT_EQ(dev.waits.size(), 1u);
  const auto& s = dev.waits[0];
  EXPECT_EQ(tuitest::Text(s, 9, 1, 1), "╒");
  EXPECT_EQ(tuitest::Text(s, 9, 79, 79), "╕");
  // The 70 stored characters lie inside the frame: columns 5 to 74.
  EXPECT_EQ(tuitest::Text(s, 11, 5, 74), std::string(70, 'W'));
  EXPECT_EQ(tuitest::Text(s, 11, 4, 4), " ");
  EXPECT_EQ(tuitest::Text(s, 11, 75, 75), " ");
}

// The buttons' geometry: exactly the longest line's (x1 = (80 - (L + 10))
// div 2, x2 = x1 + L + 10, U = B + 4, gap = (L + 10 - U k) div (k + 1),
// button i at x1 + 1 + U (i - 1) + gap i) wherever the buttons laid out so
// neither overlap (a face on or over the previous button's face or its
// shadow, gap < 1) nor run past the frame (the first face on the left side,
// gap < 0, or the last shadow at or beyond the right side, (U + gap) k >
// L + 8). Only there is the box widened, by the least that avoids both; at
// the 80-column limit the buttons are narrowed instead. Each case is drawn
// too: every face at its column with its shadow beside it.
TEST_F(MessageBoxTest, ButtonGeometryTable) {
  const std::string b25(25, 'b');
  const struct {
    const char* name;
    int lineLen;
    std::vector<std::string> buttons;
    int x1, x2, width;
    std::vector<int> columns;
  } cases[] = {
      // The longest line's geometry.
      {"example", 30, {"Ok"}, 20, 60, 6, {38}},
      {"yes no", 30, {"Yes", "No"}, 20, 60, 7, {29, 44}},
      {"empty line", 0, {"Ok"}, 35, 45, 6, {38}},                  // the shadow on x2 - 1
      {"yes no just fit", 8, {"Yes", "No"}, 31, 49, 7, {33, 41}},  // gap 1
      {"three just fit", 25, {"Yes", "No", "Cancel"}, 22, 57, 10, {24, 35, 46}},
      {"four", 50, {"Ok", "Ok", "Ok", "Ok"}, 10, 70, 6, {18, 31, 44, 57}},
      {"five at 68", 68, {"Ok", "Ok", "Ok", "Ok", "Ok"}, 1, 79, 6, {10, 24, 38, 52, 66}},
      {"one wide button", 20, {"Continue"}, 25, 55, 12, {35}},
      // Widened: the longest line's geometry overlaps or runs past the frame.
      // L = 3: gap -4, the faces overlap; L = 22 and 23 give gap 0 (each face
      // on the previous shadow), L = 24 puts the last shadow on x2.
      {"three on a short line", 3, {"Yes", "No", "Cancel"}, 22, 57, 10, {24, 35, 46}},
      // L = 6: gap 0, the face of "No" on the shadow of "Yes"; L = 7: the
      // shadow of "No" on x2.
      {"yes no touching", 6, {"Yes", "No"}, 31, 49, 7, {33, 41}},
      // L = 0: gap -1, the face on the frame's left side.
      {"wide button, empty line", 0, {"Continue"}, 32, 47, 12, {34}},
      // L = 2: gap 0, but the shadow lies beyond x2.
      {"wide button, past the right", 2, {"Continue"}, 32, 47, 12, {34}},
      // Five 25-letter buttons fit no box: at L = 68 they are narrowed.
      {"narrowed", 10, {b25, b25, b25, b25, b25}, 1, 79, 14, {3, 18, 33, 48, 63}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& dev = Screen(80, 25);
    MessageBox box;
    BoxInit(box, kEnterEsc);
    BoxAddLine(box, std::string(static_cast<size_t>(c.lineLen), 'x'));
    for (const std::string& b : c.buttons) BoxAddButton(box, b);
    const BoxGeometry g = BoxLayout(box, 25);
    EXPECT_EQ(g.X1, c.x1);
    EXPECT_EQ(g.X2, c.x2);
    EXPECT_EQ(g.ButtonWidth, c.width);
    std::vector<int> columns;
    for (int i = 1; i <= static_cast<int>(c.buttons.size()); ++i)
      columns.push_back(g.X1 + 1 + g.ButtonWidth * (i - 1) + g.Gap * i);
    EXPECT_EQ(columns, c.columns);

    BoxRun(box);
    ASSERT_EQ(dev.waits.size(), 1u);
    const auto& s = dev.waits[0];
    const int row = g.Y2 - 2;
    EXPECT_EQ(tuitest::Text(s, row, c.x1, c.x1), "│");
    EXPECT_EQ(tuitest::Text(s, row, c.x2, c.x2), "│");
    for (size_t i = 0; i < c.columns.size(); ++i) {
      const int col = c.columns[i];
      const std::string shown = c.buttons[i].substr(0, static_cast<size_t>(c.width));
      const int pad = (c.width - static_cast<int>(shown.size())) / 2;
      EXPECT_EQ(tuitest::Text(s, row, col + pad, col + pad + static_cast<int>(shown.size()) - 1),
                shown)
          << "button " << i + 1;
      EXPECT_EQ(tuitest::Text(s, row, col + c.width, col + c.width), "▄") << "button " << i + 1;
      EXPECT_EQ(tuitest::Text(s, row + 1, col + 1, col + c.width), Rep("▀", c.width))
          << "button " << i + 1;
    }
  }
}

TEST_F(MessageBoxTest, ButtonsWiderThanTheLinesWidenTheBox) {
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, "Go?");
  BoxAddButton(box, "Yes");
  BoxAddButton(box, "No");
  BoxAddButton(box, "Cancel");
  const BoxGeometry g = BoxLayout(box, 25);
  // U = 10. For L = 3 the buttons would overlap (gap -4); L = 22 would put
  // each face on the previous button's shadow (gap 0), L = 24 the last
  // shadow on the frame: three buttons with their shadows need L = 25.
  EXPECT_EQ(g.ButtonWidth, 10);
  EXPECT_EQ(g.X1, 22);
  EXPECT_EQ(g.X2, 57);
  EXPECT_EQ(g.Gap, 1);
  dev.PushKey(Ext(keys::kLeft));
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(BoxRun(box), 'C');
  // Every button and its shadow lie inside the frame, apart from each other.
  const auto& s = dev.waits[0];
  EXPECT_EQ(tuitest::Text(s, g.Y2 - 2, g.X1, g.X2), "│    Yes    ▄    No    ▄  Cancel  ▄│");
  EXPECT_EQ(tuitest::Text(s, g.Y2 - 1, g.X1, g.X2),
            "│  " + Rep("▀", 10) + " " + Rep("▀", 10) + " " + Rep("▀", 10) + "│");
}

TEST_F(MessageBoxTest, WithoutButtonsEnterReturnsEnter) {
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, "Working");
  dev.PushKey(keys::kTab);
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(BoxRun(box), keys::kEnter);
}

// A box whose keys leave Esc out still ends once the input has ended (every
// key is then Esc), and answers Esc; before the end, Esc is ignored there.
TEST_F(MessageBoxTest, EndedInputEndsABoxWithoutEsc) {
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, MakeCharSet({'Y', 'N'}));
  BoxAddLine(box, "Create directory?");
  BoxAddButton(box, "Yes");
  BoxAddButton(box, "No");
  dev.PushKey(keys::kEsc);
  dev.PushKey('n');
  EXPECT_EQ(BoxRun(box), 'N');
  EXPECT_EQ(BoxRun(box), keys::kEsc);
}

TEST_F(MessageBoxTest, CentredOnLargeConsole) {
  auto& dev = Screen(120, 50);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, std::string(30, 'x'));
  BoxAddLine(box, "y");
  BoxAddButton(box, "Ok");
  BoxRun(box);
  const auto& s = dev.waits[0];
  // Columns move by 20; rows are centred on the 50 real rows: 21 to 28.
  EXPECT_EQ(tuitest::Text(s, 21, 40, 40), "╒");
  EXPECT_EQ(tuitest::Text(s, 28, 80, 80), "╛");
  EXPECT_EQ(tuitest::Text(s, 23, 45, 74), std::string(30, 'x'));
  EXPECT_TRUE(Layout().RowCentring);  // restored
  EXPECT_TRUE(Layout().ColCentring);
}

TEST_F(MessageBoxTest, CursorFollowOutputPutsTheCursorOnTheButton) {
  ScopedSettings keep;
  SetCursorFollowOutput(true);
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, std::string(30, 'x'));
  BoxAddLine(box, "y");
  BoxAddButton(box, "Ok");
  BoxRun(box);
  const auto before = dev.waits[0];
  // The same picture as without the setting, and the cursor on the button.
  EXPECT_EQ(tuitest::Text(before, 13, 38, 43), "  Ok  ");
  EXPECT_EQ(platform::CellAttr(tuitest::CellOf(before, 38, 13)), 0x1E);
  EXPECT_EQ(platform::TheConsole().WhereX(), 38);
  EXPECT_EQ(platform::TheConsole().WhereY(), 13);
}

int g_helpCalls = 0;
uint8_t g_helpTopic = 0;
void RecordHelp(uint8_t topic) {
  ++g_helpCalls;
  g_helpTopic = topic;
}

TEST_F(MessageBoxTest, F1CallsTheHelpHookWithTheCurrentTopic) {
  ScopedSettings keep;
  SetHelpTopic(12);
  SetHelpHook(RecordHelp);
  g_helpCalls = 0;
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, "x");
  BoxAddButton(box, "Ok");
  dev.PushKey(Ext(keys::kF1));
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(BoxRun(box), 'O');
  SetHelpHook(nullptr);
  EXPECT_EQ(g_helpCalls, 1);
  EXPECT_EQ(g_helpTopic, 12);
}

TEST_F(MessageBoxTest, FlushKeyboardDropsKeysTypedAhead) {
  ScopedSettings keep;
  SetFlushKeyboard(true);
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, "x");
  BoxAddButton(box, "Ok");
  dev.PushKey(keys::kTab);
  dev.PushKey(keys::kEnter);
  // Both keys were waiting before the box: dropped, then the script's end
  // gives Esc.
  EXPECT_EQ(BoxRun(box), 27);
}

// The path line of a box: a path that fits is shown whole; a longer one by
// its end behind "...", cut at the separator that keeps the directory's
// last part whole, or (one very long name) inside that name, so the file's
// name always shows. Each case is also shown in a box: the line as it
// stands between the frame's sides.
TEST_F(MessageBoxTest, PathLines) {
  const std::string dir01 = "/srv/tolven/very_long_directory_name_01";
  const std::string dir02 = "/very_long_directory_name_02";
  const std::string longName(120, 'n');
  const struct {
    const char* name;
    std::string path;
    std::string shown;
  } cases[] = {
      {"fits", "/srv/tolven/cfg/HATCH.TVN", "/srv/tolven/cfg/HATCH.TVN"},
      {"exactly 70", std::string(60, 'd') + "/HATCH.TVN", std::string(60, 'd') + "/HATCH.TVN"},
      {"longer: cut at a separator", dir01 + dir02 + dir02 + "/HATCH.TVN",
       "..." + dir02 + dir02 + "/HATCH.TVN"},
      {"one very long name: cut inside it", "/" + longName + "/HATCH.TVN",
       "..." + std::string(57, 'n') + "/HATCH.TVN"},
      {"a backslash separates too",
       "C:\\" + std::string(40, 'a') + "\\" + std::string(30, 'b') + "\\HATCH.TVN",
       "...\\" + std::string(30, 'b') + "\\HATCH.TVN"},
      {"only the file's name", std::string(75, 'f'), "..." + std::string(67, 'f')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitPathLine(c.path, kBoxLineCapacity), c.shown);
    EXPECT_LE(FitPathLine(c.path, kBoxLineCapacity).size(), kBoxLineCapacity);

    auto& dev = Screen(80, 25);
    MessageBox box;
    BoxInit(box, kEnterEsc);
    BoxAddPathLine(box, c.path);
    BoxAddLine(box, "not found");
    BoxAddButton(box, "Continue");
    BoxRun(box);
    ASSERT_EQ(dev.waits.size(), 1u);
    const BoxGeometry g = BoxLayout(box, 25);
    const std::string row = tuitest::Text(dev.waits[0], g.Y1 + 2, g.X1 + 1, g.X2 - 1);
    EXPECT_NE(row.find(c.shown), std::string::npos) << row;
  }
  // Narrower than the mark: the last characters alone.
  EXPECT_EQ(FitPathLine("abcdef", 2), "ef");
}

}  // namespace
}  // namespace tui
