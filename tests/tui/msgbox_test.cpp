#include "tui/msgbox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/console.h"
#include "platform/keys.h"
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

TEST_F(MessageBoxTest, ButtonsWiderThanTheLinesWidenTheBox) {
  auto& dev = Screen(80, 25);
  MessageBox box;
  BoxInit(box, kEnterEsc);
  BoxAddLine(box, "Go?");
  BoxAddButton(box, "Yes");
  BoxAddButton(box, "No");
  BoxAddButton(box, "Cancel");
  const BoxGeometry g = BoxLayout(box, 25);
  // U = 10: three buttons and the last shadow need the box of L = 22.
  EXPECT_EQ(g.ButtonWidth, 10);
  EXPECT_EQ(g.X1, 24);
  EXPECT_EQ(g.X2, 56);
  EXPECT_GE(g.Gap, 0);
  dev.PushKey(Ext(keys::kLeft));
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(BoxRun(box), 'C');
  // Every button and its shadow lie inside the frame.
  const auto& s = dev.waits[0];
  EXPECT_EQ(tuitest::Text(s, g.Y2 - 2, g.X1, g.X1), "│");
  EXPECT_EQ(tuitest::Text(s, g.Y2 - 2, g.X2, g.X2), "│");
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

}  // namespace
}  // namespace tui
