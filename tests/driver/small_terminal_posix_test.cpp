// Small terminals in tmux: a start on a terminal smaller than the screens
// need, in either direction, is refused before anything is touched (a piped run is not); 80 x 24
// is accepted; a terminal made smaller during the menu holds the keys and
// says what size is needed, and once it is large enough again the screen
// comes back and the keys act. Skipped when tmux is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "driver/screen_need.h"
#include "driver_support.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;
using namespace tmuxtest;

// The shell command of a run in `work` on the sample in cfg/; its exit
// status goes to rc, its standard error to err.
std::string RunCommand(const TempDir& work, const std::string& redirect = "") {
  return "cd " + Quote(work.Path().string()) + " && LANG=C.UTF-8 TOLVEN=cfg/ " +
         Quote(TOLUPD_BINARY) + redirect + " 2>err; echo $? > rc; exec sleep 600";
}

std::string NeedText() {
  const platform::ScreenSize need = driver::RequiredScreen();
  return std::to_string(need.Width) + "x" + std::to_string(need.Height);
}

// Too small in both directions, or in one only (a column short with rows
// enough, a row short with columns enough): refused at the start.
TEST(SmallTerminal, RefusedWhenSmallInEitherDirectionAndNothingTouched) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const platform::ScreenSize need = driver::RequiredScreen();
  const struct {
    const char* what;
    int width, height;
  } cases[] = {
      {"both", 40, 10},
      {"one column short", need.Width - 1, need.Height + 2},
      {"one row short", need.Width + 2, need.Height - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir work;
    MakeSample(work / "cfg");
    const auto before = Snapshot(work / "cfg");
    TmuxSession tmux(c.width, c.height, RunCommand(work));
    ASSERT_TRUE(tmux.Started());
    EXPECT_EQ(WaitForLine(work / "rc"), "2\n");
    EXPECT_EQ(ReadText(work / "err"), "tolupd: the terminal is " + std::to_string(c.width) + "x" +
                                          std::to_string(c.height) + "; it needs at least " +
                                          NeedText() + "\n");
    EXPECT_EQ(Snapshot(work / "cfg"), before);
    // Nothing was drawn: the screen is blank.
    for (const std::string& row : tmux.Capture())
      EXPECT_EQ(row, std::string(static_cast<size_t>(c.width), ' '));
  }
}

// Output that is not drawn has no size to need: the transcript run goes on.
TEST(SmallTerminal, PipedRunOnA40x10TerminalIsNotRefused) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  MakeSample(work / "cfg");
  TmuxSession tmux(40, 10, RunCommand(work, " </dev/null >transcript"));
  ASSERT_TRUE(tmux.Started());
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
  EXPECT_EQ(ReadText(work / "err"), "");
  EXPECT_NE(ReadText(work / "transcript").find("Welcome to the TOLVEN update utility"),
            std::string::npos);
}

TEST(SmallTerminal, AcceptedAt80x24) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  MakeSample(work / "cfg");
  TmuxSession tmux(80, 24, RunCommand(work));
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Welcome to the TOLVEN update utility");
  tmux.Keys("n");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
  EXPECT_EQ(ReadText(work / "err"), "");
}

// Shrunk during the menu: Down and Enter wait (the hatch file is not
// converted) while one line says what is needed; grown back, the menu is
// drawn again and the two keys convert the hatch file.
TEST(SmallTerminal, ShrunkDuringTheMenuHoldsKeysUntilItGrowsBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  const fs::path cfg = work / "cfg";
  MakeSample(cfg);
  TmuxSession tmux(80, 24, RunCommand(work));
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Welcome to the TOLVEN update utility");
  tmux.Keys("y");
  tmux.WaitFor("Convert the Magic filename configuration to 6.01 format");
  if (testing::Test::HasFailure()) return;

  // The notice names the smallest size the screens need, not the start's.
  const std::string notice = "the terminal is 60x12; it needs at least " + NeedText();
  tmux.Resize(60, 12);
  auto s = tmux.WaitFor(notice);
  tmux.Keys("Down Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  s = tmux.Capture();
  EXPECT_EQ(s[0].substr(0, notice.size()), notice) << TmuxSession::Join(s);
  for (size_t r = 1; r < s.size(); ++r) EXPECT_EQ(s[r], std::string(60, ' ')) << "row " << r + 1;
  EXPECT_FALSE(fs::exists(cfg / "hatch.bak"));

  // Narrower still: both sizes whole at any width, in a shorter form where
  // the long one does not fit, one size a row where no line does.
  const struct {
    int Width, Height;
    std::vector<std::string> Rows;
  } narrow[] = {
      {46, 12, {"the terminal is 46x12; it needs at least " + NeedText()}},
      {40, 10, {"terminal 40x10, needs " + NeedText()}},
      {30, 10, {"terminal 30x10, needs " + NeedText()}},
      {20, 10, {"20x10, needs " + NeedText()}},
      {14, 10, {"14x10 < " + NeedText()}},
      {8, 10, {"8x10", "<", NeedText()}},
  };
  for (const auto& n : narrow) {
    SCOPED_TRACE(std::to_string(n.Width) + "x" + std::to_string(n.Height));
    tmux.Resize(n.Width, n.Height);
    std::vector<std::string> expected;
    for (int r = 0; r < n.Height; ++r) {
      const std::string text = r < static_cast<int>(n.Rows.size()) ? n.Rows[r] : "";
      expected.push_back(text + std::string(static_cast<size_t>(n.Width) - text.size(), ' '));
    }
    // (The screen of the size before may still show for a moment.)
    const auto until = test_support::Until(10000);
    while ((s = tmux.Capture()) != expected && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(s, expected) << TmuxSession::Join(s);
  }
  EXPECT_FALSE(fs::exists(cfg / "hatch.bak"));

  // Still too small in one direction: the notice follows the size.
  tmux.Resize(100, 12);
  tmux.WaitFor("the terminal is 100x12; it needs at least " + NeedText());
  EXPECT_FALSE(fs::exists(cfg / "hatch.bak"));

  tmux.Resize(80, 24);
  s = tmux.WaitFor("Update procedure completed");
  EXPECT_TRUE(fs::exists(cfg / "hatch.bak"));
  EXPECT_FALSE(fs::exists(cfg / "MGICFILE.bak"));
  EXPECT_FALSE(tmux.Shows("it needs at least"));
  // The screen is whole again: the header, the menu's lower edge below the
  // box, the rule above the status line.
  EXPECT_EQ(s[0], "╒" + Repeat("═", 78) + "╕");
  EXPECT_EQ(Columns(s[16], 24, 55), "╘" + Repeat("═", 30) + "╛") << TmuxSession::Join(s);
  EXPECT_EQ(s[22], Repeat("═", 80));
  tmux.Keys("Enter");
  tmux.WaitFor("Convert the Hatch configuration to 6.01 format");
  tmux.Keys("Escape");
  tmux.WaitFor("Please finish the updating procedure with the following steps");
  tmux.Keys("Enter");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
}

}  // namespace
