// The upgrade dialogue with scripted keys: the welcome question, the batch
// order, the menu and the closing instructions.
#include <gtest/gtest.h>

#include "base/keys.h"
#include "driver/dialogue.h"
#include "driver/state.h"
#include "driver_support.h"
#include "tools/sample.h"
#include "tools/sample_dir.h"
#include "tui/settings.h"

namespace {

using namespace drivertest;

constexpr uint32_t kSeed = 17;

const std::vector<std::string> kWelcomeBatch = {
    "Do you want to update the TOLVEN version 4.33/5.x/6.x",
    "configuration files to version 6.01 format ?"};
const std::vector<std::string> kWelcomeInteractive = {
    "Welcome to the TOLVEN update utility", "",
    "Do you want to update the TOLVEN version 4.33/5.x/6.x",
    "configuration files to version 6.01 format ?"};
const std::vector<std::string> kClosing = {
    "Please finish the updating procedure with the following steps", "", "Run TOLMK",
    "Run TOLCFG Index"};
const std::vector<std::string> kCompletion = {
    "Update procedure completed", "", "Please run TOLCFG Index to complete", "update procedure"};

const char* const kFileNames[] = {"MGICFILE.TVN", "hatch.tvn", "fareas.tvn", "grpfile.tvn",
                                  "nodefile.tvn"};

// The help lines of the five menu items.
const char* const kHelpLines[] = {
    "Convert the Magic filename configuration to 6.01 format",
    "Convert the Hatch configuration to 6.01 format",
    "Convert the File Manager configuration to 6.01 format",
    "Convert the Groups configuration to 6.01 format",
    "Convert the Node Manager configuration to 6.01 format",
};

// A sample configuration of old files in a temporary directory.
struct SampleDir {
  TempDir Dir;
  SampleDir() { EXPECT_EQ(formats::WriteSampleConfig(Dir.Path().string(), kSeed), 0); }
};

// How many files of the sample bear a backup name.
int BackupsIn(const TempDir& dir) {
  int n = 0;
  for (const auto& [name, bytes] : Snapshot(dir.Path()))
    if (name.find(".ba") != std::string::npos || name.find(".BA") != std::string::npos) ++n;
  return n;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The menu item (1 to 5) drawn as selected on a screen, 0 for none.
int SelectedItem(const Screen& s) {
  int found = 0;
  for (int row = 11; row <= 15; ++row)
    if (s.Attr(26, row) == tui::WindowColor(4)) found = found ? -1 : row - 10;
  return found;
}

struct WelcomeCase {
  const char* Name;
  std::vector<int> Keys;
  bool Yes;
};

TEST(Dialogue, WelcomeAnswersInBatchMode) {
  const WelcomeCase cases[] = {
      {"Y", {'Y'}, true},
      {"y", {'y'}, true},
      {"Enter", {keys::kEnter}, true},
      {"N", {'N'}, false},
      {"n", {'n'}, false},
      {"Esc", {keys::kEsc}, false},
      {"Tab to No, Enter", {keys::kTab, keys::kEnter}, false},
      {"Right to No, Left back to Yes, Enter",
       {keys::Ext(keys::kRight), keys::Ext(keys::kLeft), keys::kEnter},
       true},
  };
  for (const WelcomeCase& wc : cases) {
    SCOPED_TRACE(wc.Name);
    platform::MemoryDevice& dev = FreshConsole();
    SampleDir sample;
    driver::State().BatchMode = true;
    driver::State().ConfigDir = sample.Dir.ConfigDir();
    for (int k : wc.Keys) dev.PushKey(k);
    const size_t welcomeKeys = wc.Keys.size();
    dev.PushKeys("\r\r\r\r\r\r");

    driver::RunUpgradeDialogue();

    const auto boxes = BoxesShown(dev);
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Lines, kWelcomeBatch);
    EXPECT_EQ(boxes[0].Buttons, (std::vector<std::string>{"Yes", "No"}));
    if (wc.Yes) {
      EXPECT_EQ(BackupsIn(sample.Dir), 5);
      EXPECT_EQ(dev.keyWaits, static_cast<int>(welcomeKeys) + 6);
      EXPECT_EQ(boxes.back().Lines, kClosing);
    } else {
      EXPECT_EQ(BackupsIn(sample.Dir), 0);
      EXPECT_EQ(dev.keyWaits, static_cast<int>(welcomeKeys));
      EXPECT_FALSE(driver::State().FilesConverted);
    }
  }
}

TEST(Dialogue, WelcomeHasFourLinesInteractively) {
  platform::MemoryDevice& dev = FreshConsole();
  dev.PushKey(keys::kEsc);
  driver::RunUpgradeDialogue();
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Lines, kWelcomeInteractive);
  EXPECT_EQ(dev.keyWaits, 1);
}

// Batch mode converts hatch, magic filenames, file areas, groups and nodes
// in this order (the status line at each completion box tells which).
TEST(Dialogue, BatchOrder) {
  platform::MemoryDevice& dev = FreshConsole();
  SampleDir sample;
  driver::State().BatchMode = true;
  driver::State().ConfigDir = sample.Dir.ConfigDir();
  dev.PushKeys("y\r\r\r\r\r\r");
  driver::RunUpgradeDialogue();

  const auto waits = Waits(dev);
  ASSERT_EQ(waits.size(), 7u);
  const char* const order[] = {"HATCH.TVN", "MGICFILE.TVN", "fareas.tvn", "grpfile.tvn",
                               "nodefile.tvn"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(order[i]);
    const auto box = FindBox(waits[1 + i]);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Lines, kCompletion);
    EXPECT_EQ(waits[1 + i].Trimmed(25), std::string("Converting ") + order[i] + ", please wait");
  }
  const auto closing = FindBox(waits[6]);
  ASSERT_TRUE(closing.has_value());
  EXPECT_EQ(closing->Lines, kClosing);
  EXPECT_EQ(closing->Buttons, std::vector<std::string>{"Ok"});
  // Left-aligned: every line starts in the fifth column inside the frame.
  EXPECT_EQ(closing->RawLines[0].substr(0, 5), "    P");
  EXPECT_EQ(closing->RawLines[2].substr(0, 9), "      Run");
  EXPECT_EQ(closing->RawLines[3].substr(0, 9), "      Run");
}

// Batch mode with nothing to convert: five reports, no closing box.
TEST(Dialogue, BatchWithNothingToConvertShowsNoClosingBox) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  driver::State().BatchMode = true;
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKeys("y\r\r\r\r\r");
  driver::RunUpgradeDialogue();
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 6u);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(boxes[i].Lines[1], "not found");
  EXPECT_EQ(dev.PendingKeys(), 0u);
}

// One file converted, the other four skipped: the closing box appears.
TEST(Dialogue, OneFileMovedIsEnoughForTheClosingBox) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  WriteBytes(dir / "nodefile.tvn", formats::SampleOldFile(formats::FileKind::Node, kSeed, 2));
  WriteBytes(dir / "hatch.tvn", {});             // already updated
  WriteBytes(dir / "fareas.tvn", Bytes(17, 0));  // corrupt
  driver::State().BatchMode = true;
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKeys("y\r\r\r\r\r\r");
  driver::RunUpgradeDialogue();
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[6].Lines, kClosing);
}

// The menu: its frame and title, the items, the help line of the selected
// item, moves with wrap-around.
TEST(Dialogue, MenuMovesAndWrapsAround) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  driver::State().ConfigDir = dir.ConfigDir();
  struct Move {
    int Key;
    int Selected;
  };
  const Move moves[] = {
      {keys::Ext(keys::kUp), 5},
      {keys::Ext(keys::kDown), 1},
      {keys::Ext(keys::kDown), 2},
      {keys::Ext(keys::kEnd), 5},
      {keys::Ext(keys::kDown), 1},
      {keys::Ext(keys::kPgDn), 5},
      {keys::Ext(keys::kHome), 1},
      {keys::kTab, 2},
      {keys::Ext(keys::kShiftTab), 1},
      {keys::Ext(keys::kLeft), 1},
      {'x', 1},
  };
  dev.PushKey('y');
  for (const Move& m : moves) dev.PushKey(m.Key);
  dev.PushKey(keys::kEsc);
  driver::RunUpgradeDialogue();

  const auto waits = Waits(dev);
  ASSERT_EQ(waits.size(), std::size(moves) + 2);
  const Screen& menu = waits[1];
  // Frame (24, 9)-(55, 17); the title ends just left of the top-right corner.
  EXPECT_EQ(menu.Text(9, 24, 55), "╒" + Repeat("═", 13) + " Convert -> 6.01 ╕");
  EXPECT_EQ(menu.Text(17, 24, 55), "╘" + Repeat("═", 30) + "╛");
  const char* const items[] = {"Convert Magicfile names", "Convert Hatch entries",
                               "Convert File Manager entries", "Convert Group entries",
                               "Convert Node entries"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Trim(menu.Text(11 + i, 26, 53)), items[i]);
  EXPECT_EQ(SelectedItem(menu), 1);
  EXPECT_EQ(menu.Trimmed(25), kHelpLines[0]);
  for (size_t i = 0; i < std::size(moves); ++i) {
    SCOPED_TRACE("move " + std::to_string(i));
    EXPECT_EQ(SelectedItem(waits[2 + i]), moves[i].Selected);
    EXPECT_EQ(waits[2 + i].Trimmed(25), kHelpLines[moves[i].Selected - 1]);
  }
  EXPECT_FALSE(driver::State().FilesConverted);
  // Esc left the menu; nothing converted, so no closing box.
  EXPECT_EQ(dev.PendingKeys(), 0u);
}

// Each item runs its own file's conversion; the menu comes back on the
// item just chosen; Esc then shows the closing box once.
TEST(Dialogue, MenuRunsTheChosenItemAndComesBackOnIt) {
  for (int item = 1; item <= 5; ++item) {
    SCOPED_TRACE(item);
    platform::MemoryDevice& dev = FreshConsole();
    SampleDir sample;
    driver::State().ConfigDir = sample.Dir.ConfigDir();
    dev.PushKey('y');
    for (int i = 1; i < item; ++i) dev.PushKey(keys::Ext(keys::kDown));
    dev.PushKeys("\r\r");  // choose, close the completion box
    dev.PushKey(keys::kEsc);
    dev.PushKey(keys::kEnter);  // closing box
    driver::RunUpgradeDialogue();

    const auto waits = Waits(dev);
    ASSERT_EQ(waits.size(), static_cast<size_t>(item) + 4);
    const Screen& done = waits[item + 1];
    const auto box = FindBox(done);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Lines, kCompletion);
    const Screen& back = waits[item + 2];
    EXPECT_EQ(SelectedItem(back), item);
    EXPECT_EQ(back.Trimmed(25), kHelpLines[item - 1]);
    const auto closing = FindBox(waits[item + 3]);
    ASSERT_TRUE(closing.has_value());
    EXPECT_EQ(closing->Lines, kClosing);

    // Only the chosen file was converted.
    const auto after = Snapshot(sample.Dir.Path());
    EXPECT_EQ(after.size(), 6u);
    EXPECT_EQ(BackupsIn(sample.Dir), 1);
    EXPECT_TRUE(after.count(kFileNames[item - 1]));
  }
}

// Converting the same file twice: the second time it has the new size and
// is reported as already updated; the closing box appears once, at the end.
TEST(Dialogue, SameFileTwice) {
  platform::MemoryDevice& dev = FreshConsole();
  SampleDir sample;
  driver::State().ConfigDir = sample.Dir.ConfigDir();
  dev.PushKey('y');
  dev.PushKey(keys::Ext(keys::kDown));
  dev.PushKeys("\r\r\r\r");
  dev.PushKey(keys::kEsc);
  dev.PushKey(keys::kEnter);
  driver::RunUpgradeDialogue();

  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].Lines, kWelcomeInteractive);
  EXPECT_EQ(boxes[1].Lines, kCompletion);
  EXPECT_EQ(boxes[2].Lines,
            (std::vector<std::string>{sample.Dir.ConfigDir() + "HATCH.TVN", "",
                                      "has already been updated or does not need to be updated."}));
  EXPECT_EQ(boxes[3].Lines, kClosing);
  EXPECT_EQ(dev.PendingKeys(), 0u);
  EXPECT_EQ(BackupsIn(sample.Dir), 1);
}

// Nothing moved in the menu (a missing file): no closing box.
TEST(Dialogue, MenuWithoutAMoveShowsNoClosingBox) {
  platform::MemoryDevice& dev = FreshConsole();
  TempDir dir;
  driver::State().ConfigDir = dir.ConfigDir();
  dev.PushKeys("y\r\r");
  dev.PushKey(keys::kEsc);
  dev.PushKey('Z');  // left unread: no further box waits
  driver::RunUpgradeDialogue();
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Lines[1], "not found");
  EXPECT_EQ(dev.PendingKeys(), 1u);
}

}  // namespace
