/*
 * Drives menus through scripted keys on an in-memory console and checks the answer, the selection
 * and the screens seen at each key wait. The usual path is Screen for a fresh console and colours,
 * Init and AddItem to build the menu, CentreMenu where wanted, Open to draw it, keys queued on the
 * device, Run to consume them and Done to put the old screen back. Run takes the starting item in
 * its argument and leaves the chosen one there. Hooks for help and hot keys are plain functions,
 * so they report through globals that the tests clear before counting calls.
 */
#include "tui/menu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"
#include "screen_text.h"
#include "tui/frame.h"
#include "tui/help.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace tui {
namespace {

using keys::Ext;

// Every test puts the toolkit settings back (the menu sets HelpTopic).
class MenuTest : public ::testing::Test {
  // GoogleTest builds a new fixture for each test, so the settings come back when it is destroyed,
  // even if an ASSERT leaves the test early.
  ScopedSettings keep_;
};

// Installs a new device for each call, so its key queue, wait count and recorded screens start
// empty. The eight colours are numbered from 1; the tests meet them as 0x0B active frame, 0x01
// inactive frame, 0x1E title, 0x71 selection bar, 0x03 passed to hot keys and 0x0E marked help
// text.
platform::MemoryDevice& Screen(int w = 80, int h = 25) {
  auto& dev = platform::UseMemoryConsole(w, h);
  InitToolkit();
  SelectBoxCharsFor(1252);
  SetWindowColors(0x0B, 0x01, 0x1E, 0x71, 0x07, 0x03, 0x07, 0x0E);
  FillScreen(0xB1, 0x07);
  dev.recordWaits = true;
  return dev;
}

// The conversion menu's shape: five items at dx 2, dy 2..6, the widest 28.
void FiveItems(TMenu& m) {
  // Item offsets are added to this corner, so Init must come before AddItem: dx 2 gives column 33
  // until CentreMenu moves everything.
  m.Init(31, 11, 53, 19, "Upgrade");
  const char* texts[] = {"Convert Hatch entries", "Convert Magic filenames",
                         "Convert File Manager areas", "Convert Groups",
                         "Convert Nodes and their data"};  // the last has 28 characters
  // Item 3 gets no help line and item 4 topic 0, meaning none; the others have topics 10, 11, 12
  // and 14. The tildes enclose the part shown in the highlight colour and are not displayed
  // themselves.
  for (int i = 0; i < 5; ++i)
    m.AddItem(2, static_cast<uint8_t>(2 + i), texts[i],
              i == 2 ? "" : "Help line ~" + std::to_string(i + 1) + "~",
              static_cast<uint8_t>(i == 3 ? 0 : 10 + i));
}

// The centred menu must not depend on where it stood before. Its 32 columns are the widest text of
// 28 plus a border and a blank on either side; its 9 rows are five items plus a border and a blank
// row above and below.
TEST_F(MenuTest, CentreMenuExample) {
  const struct {
    uint8_t x1, y1, x2, y2;
  } inits[] = {{31, 11, 53, 19}, {1, 1, 2, 2}, {60, 20, 70, 24}};
  for (const auto& in : inits) {
    TMenu m;
    FiveItems(m);
    // As if Init had been given other corners.
    m.X1 = in.x1, m.Y1 = in.y1, m.X2 = in.x2, m.Y2 = in.y2;
    // Items hold absolute positions, so they are moved along with the corner to keep their offset
    // of 2 from it.
    for (size_t i = 0; i < m.Items.size(); ++i) {
      m.Items[i]->Column = static_cast<uint8_t>(in.x1 + 2);
      m.Items[i]->Row = static_cast<uint8_t>(in.y1 + 2 + i);
    }
    m.CentreMenu();
    EXPECT_EQ(m.X1, 24);
    EXPECT_EQ(m.Y1, 9);
    EXPECT_EQ(m.X2, 55);
    EXPECT_EQ(m.Y2, 17);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(m.Items[i]->Column, 26) << i;
      EXPECT_EQ(m.Items[i]->Row, 11 + i) << i;
    }
  }
}

// Compares a whole opened menu, characters and attributes, with a picture taken at the single key
// wait. An exhausted key queue reads as Esc, which is why Run answers 0 without a key being
// pushed.
TEST_F(MenuTest, OpenGoldenWithTitleAndSelection) {
  auto& dev = Screen();
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.Open();
  uint8_t sel = 1;
  EXPECT_EQ(m.Run(sel), 0);  // the script is empty: Esc
  ASSERT_EQ(dev.waits.size(), 1u);
  const auto& s = dev.waits[0];
  using tuitest::Rep;
  // Columns 23 to 57, rows 8 to 19; items 28 wide with a blank either side.
  auto item = [](std::string t) { return "▒│ " + t + std::string(28 - t.size(), ' ') + " │▒▒"; };
  // The title with its two blanks takes 9 of the 30 inner columns and ends right at the corner:
  // line in columns 25 to 45, title in 46 to 54, corner in 55.
  const std::string text[] = {
      Rep("▒", 35),                          // 8
      "▒╒" + Rep("═", 21) + " Upgrade ╕▒▒",  // 9
      "▒│" + std::string(30, ' ') + "│▒▒",   // 10
      item("Convert Hatch entries"),         // 11
      item("Convert Magic filenames"),       // 12
      item("Convert File Manager areas"),    // 13
      item("Convert Groups"),                // 14
      item("Convert Nodes and their data"),  // 15
      "▒│" + std::string(30, ' ') + "│▒▒",   // 16
      "▒╘" + Rep("═", 30) + "╛▒▒",           // 17
      Rep("▒", 35),                          // 18
      Rep("▒", 35),                          // 19
  };
  // '.' background, 'F' frame/background 0x0B, 'T' title 0x1E, 'S' selected
  // 0x71, 'i' item 0x07 (same as the background), 's' shadow
  const std::map<uint8_t, char> legend = {
      {0x07, '.'}, {0x0B, 'F'}, {0x1E, 'T'}, {0x71, 'S'}, {0x08, 's'}};
  const std::string attrs[] = {
      std::string(35, '.'),                                      // 8
      "." + std::string(22, 'F') + std::string(9, 'T') + "F..",  // 9: title " Upgrade "
      ".F" + std::string(30, 'F') + "Fs.",                       // 10
      ".FF" + std::string(28, 'S') + "FFs.",                     // 11 selected
      ".FF" + std::string(28, '.') + "FFs.",                     // 12
      ".FF" + std::string(28, '.') + "FFs.",                     // 13
      ".FF" + std::string(28, '.') + "FFs.",                     // 14
      ".FF" + std::string(28, '.') + "FFs.",                     // 15
      ".F" + std::string(30, 'F') + "Fs.",                       // 16
      ".F" + std::string(30, 'F') + "Fs.",                       // 17
      "..." + std::string(31, 's') + ".",                        // 18: columns 26 to 56
      std::string(35, '.'),                                      // 19
  };
  for (int r = 8; r <= 19; ++r) {
    EXPECT_EQ(tuitest::Text(s, r, 23, 57), text[r - 8]) << "row " << r;
    EXPECT_EQ(tuitest::Attrs(s, r, 23, 57, legend), attrs[r - 8]) << "row " << r;
  }
  EXPECT_EQ(tuitest::Text(s, 25, 1, 12), "Help line 1 ");
  // Done must bring back the background and release the saved screen, so the depth returns to 0.
  m.Done();
  EXPECT_EQ(tuitest::Text(11, 1, 80), Rep("▒", 80));
  EXPECT_EQ(ScreenDepth(), 0);
}

// Each case starts on one item, plays a script and names the expected answer. '=' and F3 end the
// run by themselves, like Enter, while letters, digits and unused function keys change nothing. A
// start outside 1 to 5 is brought into range: 0 becomes the last item, 9 the first.
TEST_F(MenuTest, RunKeys) {
  const struct {
    const char* name;
    uint8_t start;
    std::vector<int> script;
    uint8_t want;
  } cases[] = {
      {"enter", 1, {keys::kEnter}, 1},
      {"esc", 3, {keys::kEsc}, 0},
      {"down", 1, {Ext(keys::kDown), keys::kEnter}, 2},
      {"down wraps", 5, {Ext(keys::kDown), keys::kEnter}, 1},
      {"up wraps", 1, {Ext(keys::kUp), keys::kEnter}, 5},
      {"tab", 2, {keys::kTab, keys::kEnter}, 3},
      {"shift-tab", 2, {Ext(keys::kShiftTab), keys::kEnter}, 1},
      {"home", 4, {Ext(keys::kHome), keys::kEnter}, 1},
      {"pgup", 4, {Ext(keys::kPgUp), keys::kEnter}, 1},
      {"end", 2, {Ext(keys::kEnd), keys::kEnter}, 5},
      {"pgdn", 2, {Ext(keys::kPgDn), keys::kEnter}, 5},
      {"left/right in one column", 3, {Ext(keys::kLeft), Ext(keys::kRight), keys::kEnter}, 3},
      {"equals", 2, {'='}, 2},
      {"f3", 4, {Ext(keys::kF3)}, 4},
      {"letter", 2, {'c', 'C', '5', keys::kEnter}, 2},
      {"f5", 2, {Ext(keys::kF5), keys::kEnter}, 2},
      {"f9 f10 off", 2, {Ext(keys::kF9), Ext(keys::kF10), keys::kEnter}, 2},
      {"start 0 is last", 0, {keys::kEnter}, 5},
      {"start above count is first", 9, {keys::kEnter}, 1},
      {"alt-z without shell", 2, {Ext(keys::kAltZ), keys::kEnter}, 2},
  };
  for (const auto& c : cases) {
    auto& dev = Screen();
    TMenu m;
    FiveItems(m);
    m.CentreMenu();
    m.Open();
    for (int k : c.script) dev.PushKey(k);
    uint8_t sel = c.start;
    EXPECT_EQ(m.Run(sel), c.want) << c.name;
    // The argument must agree with the return value, also for Esc, which sets it to 0.
    EXPECT_EQ(sel, c.want) << c.name;
    // Nothing may be left over, or Run ended before the script did.
    EXPECT_EQ(dev.PendingKeys(), 0u) << c.name;
    m.Done();
  }
}

TEST_F(MenuTest, SelectionBarFollowsAndHelpLineShows) {
  auto& dev = Screen();
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.Open();
  dev.PushKey(Ext(keys::kDown));  // to item 2
  dev.PushKey(Ext(keys::kDown));  // to item 3: no help line
  dev.PushKey(Ext(keys::kF5));    // redraws item 3
  dev.PushKey(keys::kEnter);
  uint8_t sel = 1;
  m.Run(sel);
  ASSERT_EQ(dev.waits.size(), 4u);
  // Reads column 26, the first letter of the items, in the screen of wait w. Wait 0 comes before
  // the first key, so wait n shows the effect of n keys.
  auto attrAt = [&](size_t w, int row) {
    return platform::CellAttr(tuitest::CellOf(dev.waits[w], 26, row));
  };
  EXPECT_EQ(attrAt(0, 11), 0x71);
  EXPECT_EQ(attrAt(1, 11), 0x07);
  EXPECT_EQ(attrAt(1, 12), 0x71);
  EXPECT_EQ(attrAt(2, 13), 0x71);
  EXPECT_EQ(attrAt(2, 12), 0x07);
  EXPECT_EQ(attrAt(3, 13), 0x71);
  EXPECT_EQ(tuitest::Text(dev.waits[1], 25, 1, 12), "Help line 2 ");
  // The digit is the 11th character of the line because the tilde before it is not shown.
  EXPECT_EQ(platform::CellAttr(tuitest::CellOf(dev.waits[1], 11, 25)), 0x0E);  // "2" in colour 8
  // Item 3 has no help line: the status line keeps item 2's.
  EXPECT_EQ(tuitest::Text(dev.waits[2], 25, 1, 12), "Help line 2 ");
  // On the way out the selection is drawn plain.
  EXPECT_EQ(tuitest::AttrAt(26, 13), 0x07);
}

// The topic set by the menu outlasts Run. Passing over an item without a topic leaves the previous
// one in force, so 12 remains after the move from item 3 to item 4.
TEST_F(MenuTest, HelpTopicFollowsTheSelection) {
  ScopedSettings keep;
  auto& dev = Screen();
  TMenu m;
  FiveItems(m);  // topics 10, 11, 12, none, 14
  m.CentreMenu();
  m.Open();
  uint8_t sel = 2;
  dev.PushKey(keys::kEnter);
  m.Run(sel);
  EXPECT_EQ(HelpTopic(), 11);
  dev.PushKey(Ext(keys::kDown));  // item 3: topic 12
  dev.PushKey(Ext(keys::kDown));  // item 4: no topic, keeps 12
  dev.PushKey(keys::kEnter);
  // The menu is still open and sel still 2, so this run goes on from item 2.
  m.Run(sel);
  EXPECT_EQ(sel, 4);
  EXPECT_EQ(HelpTopic(), 12);
}

std::vector<uint8_t> g_topics;
// Cursor position at the last help call, which is the test's view of the cursor while Run is still
// active.
int g_cursorCol = 0, g_cursorRow = 0;
void RecordHelp(uint8_t topic) {
  g_topics.push_back(topic);
  g_cursorCol = platform::TheConsole().WhereX();
  g_cursorRow = platform::TheConsole().WhereY();
}

// For an item without a topic F1 passes the menu's default. It does not pass the topic of the item
// visited before, so 255 is expected here although the bar came from item 5 with topic 14.
TEST_F(MenuTest, F1GivesTheItemTopicOrTheDefault) {
  auto& dev = Screen();
  SetHelpHook(RecordHelp);
  g_topics.clear();
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.Open();
  dev.PushKey(Ext(keys::kF1));   // item 1: topic 10
  dev.PushKey(Ext(keys::kEnd));  // item 5
  dev.PushKey(Ext(keys::kUp));   // item 4: no topic
  dev.PushKey(Ext(keys::kF1));   // the menu's default, 255
  dev.PushKey(keys::kEsc);
  uint8_t sel = 1;
  EXPECT_EQ(m.Run(sel), 0);
  // Removes the recorder so that menus in later tests do not call it.
  SetHelpHook(nullptr);
  EXPECT_EQ(g_topics, (std::vector<uint8_t>{10, 255}));
}

TEST_F(MenuTest, CursorFollowOutputRestsOnTheSelectedItem) {
  ScopedSettings keep;
  // Switched on before Open because the cursor is already checked once Open has drawn the items.
  SetCursorFollowOutput(true);
  auto& dev = Screen();
  SetHelpHook(RecordHelp);
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.Open();
  EXPECT_EQ(platform::TheConsole().WhereX(), 26);  // item 1 was written at the cursor
  EXPECT_EQ(platform::TheConsole().WhereY(), 11);
  dev.PushKey(Ext(keys::kDown));
  dev.PushKey(Ext(keys::kDown));
  dev.PushKey(Ext(keys::kF1));  // records the cursor while Run waits
  dev.PushKey(keys::kEnter);
  uint8_t sel = 1;
  EXPECT_EQ(m.Run(sel), 3);
  SetHelpHook(nullptr);
  EXPECT_EQ(g_cursorCol, 26);
  EXPECT_EQ(g_cursorRow, 13);
}

// Hide redraws the frame in the inactive colour and without its title, leaving an unbroken top
// line; Show brings both back.
TEST_F(MenuTest, HideAndShow) {
  Screen();
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.Open();
  m.Hide();
  EXPECT_EQ(tuitest::AttrAt(24, 9), 0x01);
  EXPECT_EQ(tuitest::Text(9, 24, 55), "╒" + tuitest::Rep("═", 30) + "╕");
  m.Show();
  EXPECT_EQ(tuitest::AttrAt(24, 9), 0x0B);
  EXPECT_EQ(tuitest::Text(9, 46, 54), " Upgrade ");
  EXPECT_EQ(tuitest::AttrAt(46, 9), 0x1E);
  m.Done();
}

// Two columns of items: 1 and 3 on the left, 2 and 4 on the right.
void Grid(TMenu& m) {
  // Numbers follow the order of adding, here row by row. The left items stand in column 12 and the
  // right ones in column 30, on rows 6 and 7.
  m.Init(10, 5, 50, 10, "");
  m.AddItem(2, 1, "one", "", 0);
  m.AddItem(20, 1, "two", "", 0);
  m.AddItem(2, 2, "three", "", 0);
  m.AddItem(20, 2, "four", "", 0);
}

// Down and Up look for an item in the same column first and fall back on the next or previous
// number: from 3, the last on the left, Down goes to 4. Left and Right stay on their row and stop
// at its ends.
TEST_F(MenuTest, TwoColumns) {
  const struct {
    const char* name;
    uint8_t start;
    std::vector<int> script;
    uint8_t want;
  } cases[] = {
      {"down same column", 1, {Ext(keys::kDown), keys::kEnter}, 3},
      {"down last in column: next item", 3, {Ext(keys::kDown), keys::kEnter}, 4},
      {"down from last wraps", 4, {Ext(keys::kDown), keys::kEnter}, 1},
      {"up same column", 4, {Ext(keys::kUp), keys::kEnter}, 2},
      {"up first in column: previous item", 2, {Ext(keys::kUp), keys::kEnter}, 1},
      {"right same row", 3, {Ext(keys::kRight), keys::kEnter}, 4},
      {"right at row end", 4, {Ext(keys::kRight), keys::kEnter}, 4},
      {"left same row", 2, {Ext(keys::kLeft), keys::kEnter}, 1},
      {"left at row start", 3, {Ext(keys::kLeft), keys::kEnter}, 3},
  };
  for (const auto& c : cases) {
    auto& dev = Screen();
    TMenu m;
    Grid(m);
    m.Open();
    for (int k : c.script) dev.PushKey(k);
    uint8_t sel = c.start;
    EXPECT_EQ(m.Run(sel), c.want) << c.name;
    m.Done();
  }
}

// F9 and F10 end the run only with FunctionKeyExit set. Their answers 254 and 255 cannot be
// mistaken for an item, as a menu holds at most 100.
TEST_F(MenuTest, FunctionKeyExit) {
  const struct {
    int key;
    uint8_t want;
  } cases[] = {{Ext(keys::kF9), 254}, {Ext(keys::kF10), 255}};
  for (const auto& c : cases) {
    auto& dev = Screen();
    TMenu m;
    FiveItems(m);
    m.FunctionKeyExit = true;
    m.Open();
    dev.PushKey(c.key);
    uint8_t sel = 2;
    EXPECT_EQ(m.Run(sel), c.want);
    m.Done();
  }
}

// One recorded hot key call, with the arguments in the order the menu passes them.
struct HotKeyCall {
  void* user;
  uint8_t arg1, arg2, color;
};
std::vector<HotKeyCall> g_hot;
void RecordHotKey(void* user, uint8_t a1, uint8_t a2, uint8_t color) {
  g_hot.push_back({user, a1, a2, color});
}

// For a key the first enabled entry wins: the disabled one is passed over and the third never
// runs. HotKeysEnabled governs the whole table, so the same F5 does nothing in the first run.
TEST_F(MenuTest, HotKeys) {
  auto& dev = Screen();
  g_hot.clear();
  TMenu m;
  FiveItems(m);
  int marker = 0;
  m.UserPointer = &marker;
  m.AddHotKey(keys::kF5, 1, 2, RecordHotKey, true);   // disabled: skipped
  m.AddHotKey(keys::kF5, 3, 4, RecordHotKey, false);  // used
  m.AddHotKey(keys::kF5, 5, 6, RecordHotKey, false);  // never reached
  // With the three above this makes 23 attempts; the table stops at 20 and the last three are
  // dropped without an error.
  for (int i = 0; i < 20; ++i) m.AddHotKey(keys::kF6, 0, 0, RecordHotKey, false);
  EXPECT_EQ(m.HotKeys.size(), 20u);
  m.Open();
  dev.PushKey(Ext(keys::kF5));
  dev.PushKey(keys::kEnter);
  uint8_t sel = 1;
  m.Run(sel);
  EXPECT_TRUE(g_hot.empty());  // hot keys are off after Init
  m.HotKeysEnabled = true;
  dev.PushKey(Ext(keys::kF5));
  dev.PushKey(keys::kEnter);
  m.Run(sel);
  // Must be an ASSERT, since the lines below index the first entry.
  ASSERT_EQ(g_hot.size(), 1u);
  EXPECT_EQ(g_hot[0].user, &marker);
  EXPECT_EQ(g_hot[0].arg1, 3);
  EXPECT_EQ(g_hot[0].arg2, 4);
  EXPECT_EQ(g_hot[0].color, 0x03);
  m.Done();
}

// A non-interactive menu is only displayed: Run writes the help line of the given item and returns
// its number at once, without the bar or a key wait.
TEST_F(MenuTest, NonInteractiveDisplay) {
  ScopedSettings keep;
  SetFlushKeyboard(true);
  auto& dev = Screen();
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.NonInteractive = true;
  m.Open();
  EXPECT_FALSE(m.Highlight);
  uint8_t sel = 2;
  // Taken after Open so that the comparison covers Run alone.
  const int waits = dev.keyWaits;
  EXPECT_EQ(m.Run(sel), 2);
  EXPECT_EQ(dev.keyWaits, waits);                      // no key was read
  EXPECT_EQ(tuitest::AttrAt(26, 12), 0x07);            // no selection bar
  EXPECT_EQ(tuitest::Text(25, 1, 11), "Help line 2");  // the help line still shows
  m.Done();
}

// With nothing to choose Run answers 0, resets the argument from 3 to 0 and leaves the queued
// Enter for whoever reads next.
TEST_F(MenuTest, WithoutItemsRunAnswersZero) {
  auto& dev = Screen();
  TMenu m;
  m.Init(10, 5, 30, 10, "Empty");
  m.Open();
  dev.PushKey(keys::kEnter);
  uint8_t sel = 3;
  EXPECT_EQ(m.Run(sel), 0);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(dev.PendingKeys(), 1u);  // no key was read
  m.Done();
}

TEST_F(MenuTest, ItemLimitsAndCuts) {
  TMenu m;
  m.Init(1, 1, 80, 25, std::string(40, 't'));
  EXPECT_EQ(m.Title.size(), 30u);
  // The 101st item is refused before it is measured: its 90 characters do not change WidestItem,
  // which stays at 1.
  for (int i = 0; i < 101; ++i) m.AddItem(1, 1, i == 100 ? std::string(90, 'z') : "x", "", 0);
  EXPECT_EQ(m.ItemCount(), 100);
  EXPECT_EQ(m.WidestItem, 1);
  TMenu w;
  w.Init(1, 1, 80, 25, "");
  w.AddItem(1, 1, std::string(90, 'a'), std::string(150, 'h'), 3);
  EXPECT_EQ(w.Items[0]->Text.size(), 75u);
  EXPECT_EQ(w.Items[0]->HelpLine.size(), 100u);
  // The width is taken from the text as given, 90, not from the 75 characters kept.
  EXPECT_EQ(w.WidestItem, 90);
  EXPECT_EQ(w.DefaultHelpTopic, 255);
  EXPECT_TRUE(w.ExitSet.test(61));
  EXPECT_EQ(w.ExitSet.count(), 1u);
  TWindow plain;
  plain.Init(1, 1, 10, 10, "");
  EXPECT_EQ(plain.DefaultHelpTopic, 0);
}

// A window type that counts the items it is given: AddItem goes through the
// table of virtual operations.
class CountingMenu : public TMenu {
 public:
  void AddItem(uint8_t dx, uint8_t dy, std::string_view text, std::string_view help,
               uint8_t topic) override {
    // Counts and then passes the item on, so the menu still stores it.
    ++added;
    TMenu::AddItem(dx, dy, text, help, topic);
  }
  int added = 0;
};

TEST_F(MenuTest, AddItemIsVirtual) {
  CountingMenu cm;
  cm.Init(1, 1, 20, 10, "");
  // The call goes through the base type on purpose: added shows that the override was reached,
  // ItemCount that the item arrived.
  TWindow& w = cm;
  w.AddItem(1, 1, "x", "", 0);
  EXPECT_EQ(cm.added, 1);
  EXPECT_EQ(cm.ItemCount(), 1);
}

// Init copies the scheme that Screen has set, so the window starts with those colours; SetColors
// then replaces them. Clear needs no Open and blanks exactly the window, columns 5 to 10, in
// colour 1, leaving columns 4 and 11 as they were.
TEST_F(MenuTest, ColoursFromTheSchemeAndClear) {
  Screen();
  TWindow w;
  w.Init(5, 5, 10, 7, "");
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(w.Color(i), WindowColor(i)) << i;
  EXPECT_EQ(w.Color(7), 0x07);
  EXPECT_EQ(w.Color(8), 0x0E);
  w.SetColors(0x11, 0x22, 0x33, 0x3F, 0x00, 0x17, 0x07, 0x0E);
  EXPECT_EQ(w.Color(4), 0x3F);
  w.Clear();
  for (int r = 5; r <= 7; ++r) {
    EXPECT_EQ(tuitest::Text(r, 4, 11), "▒      ▒") << r;
    EXPECT_EQ(tuitest::AttrAt(5, r), 0x11) << r;
  }
}

// Menu positions stay in 80x25 terms and are shifted when drawn, while the help line goes to the
// last row of the real screen.
TEST_F(MenuTest, CentredOn120x30) {
  auto& dev = Screen(120, 30);
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.Open();
  uint8_t sel = 1;
  m.Run(sel);
  const auto& s = dev.waits[0];
  EXPECT_EQ(tuitest::Text(s, 11, 44, 44), "╒");                      // (24, 9) + (20, 2)
  EXPECT_EQ(tuitest::Text(s, 13, 46, 66), "Convert Hatch entries");  // item 1 at (26, 11)
  EXPECT_EQ(tuitest::Text(s, 30, 1, 11), "Help line 1");             // the real last row
  m.Done();
}

}  // namespace
}  // namespace tui

namespace tui {
namespace {

// The program's pattern: an open menu, drawn inactive while a message box
// stands over it, then active again; Done gives back the screen of before.
TEST_F(MenuTest, MessageBoxOverAnOpenMenu) {
  // Saved screens are stacked, so the box has to be finished before the menu is shown again or
  // closed.
  auto& dev = Screen();
  const auto before = tuitest::TakeSnapshot();
  TMenu m;
  FiveItems(m);
  m.CentreMenu();
  m.Open();
  dev.PushKey(Ext(keys::kDown));
  dev.PushKey(keys::kEnter);
  uint8_t sel = 1;
  EXPECT_EQ(m.Run(sel), 2);
  m.Hide();
  const auto hidden = tuitest::TakeSnapshot();
  MessageBox box;
  BoxInit(box, MakeCharSet({keys::kEnter, keys::kEsc}));
  BoxAddLine(box, "Converting done");
  BoxAddButton(box, "Ok");
  dev.PushKey(keys::kEnter);
  // Enter on the only button answers with the first letter of its text.
  EXPECT_EQ(BoxRun(box), 'O');
  BoxDone(box);
  // One level remains, the screen the menu saved when it opened; the box has given back its own.
  EXPECT_EQ(ScreenDepth(), 1);
  EXPECT_EQ(tuitest::TakeSnapshot(), hidden);
  m.Show();
  dev.PushKey(keys::kEsc);
  EXPECT_EQ(m.Run(sel), 0);
  m.Done();
  EXPECT_EQ(tuitest::TakeSnapshot(), before);
  EXPECT_EQ(ScreenDepth(), 0);
}

}  // namespace
}  // namespace tui
