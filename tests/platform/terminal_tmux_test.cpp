// End-to-end tests of the terminal console in tmux: keys typed in a real
// terminal reach the program decoded, and the terminal is given back
// (echo, canonical mode, flow control) after a normal end, after SIGTERM,
// and while the program is stopped with Ctrl-Z. The program under test is
// this test binary itself, running the disabled test TerminalChild.Run.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/system.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;
using namespace tmuxtest;

std::string HexKey(int k) {
  static const char* digits = "0123456789ABCDEF";
  std::string s = "K=";
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(k >> shift) & 15];
  return s;
}

// The program the tmux tests run: a banner, a shade row, the last key on
// row 2, 'q' ends with the cursor at row 5, column 1.
TEST(TerminalChild, DISABLED_Run) {
  // Nothing of the test runner may be printed after the program's end.
  auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
  delete listeners.Release(listeners.default_result_printer());
  std::ofstream("pid.txt") << ::getpid() << "\n";
  platform::StartConsole();
  platform::Console& con = platform::TheConsole();
  con.SetTextAttr(0x1E);
  con.GotoXY(1, 1);
  con.Write("READY " + std::to_string(con.Width()) + "x" + std::to_string(con.Height()));
  con.SetTextAttr(0x07);
  con.GotoXY(1, 3);
  con.Write(std::string(10, '\xB1'));
  for (;;) {
    int k = con.ReadKey();
    if (k == 0) k = 0x100 | con.ReadKey();
    if (k == 'q') break;
    con.GotoXY(1, 2);
    con.Write(HexKey(k));
  }
  con.GotoXY(1, 5);
  platform::StopConsole();
}

class Tmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1 && command -v bash >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "tmux or bash missing";
    const std::string id = std::to_string(::getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / ("tolupd-term-" + id);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  // Starts the program in an 80 x 25 pane under a job-control shell, which
  // records the terminal modes after it (and, with stopGo, while it is
  // stopped, then continues it in the foreground once go.txt exists).
  void Start(bool stopGo) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    std::ofstream script(dir_ / "run.sh");
    script << "set -m\n"
           << "cd '" << dir_.string() << "'\n"
           << "'" << self.string()
           << "' --gtest_also_run_disabled_tests --gtest_filter=TerminalChild.DISABLED_Run\n";
    if (stopGo)
      script << "stty -a > stopped.tmp && mv stopped.tmp stopped.txt\n"
             << "while [ ! -f go.txt ]; do sleep 0.05; done\n"
             << "fg\n";
    script << "stty -a > after.txt\n"
           << "echo done > done.txt\n"
           << "exec sleep 60\n";
    script.close();
    session_ = std::make_unique<TmuxSession>(
        80, 25, "bash --norc --noprofile " + Quote((dir_ / "run.sh").string()));
    started_ = session_->Started();
    if (!started_) GTEST_SKIP() << "tmux could not start a session (no terminals here?)";
  }

  void TearDown() override {
    session_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  static int Sh(const std::string& cmd) { return std::system(cmd.c_str()); }

  std::string TmuxOut(const std::string& args) { return session_->Run(args + " 2>/dev/null").Text; }
  std::string Screen() { return TmuxOut("capture-pane -p"); }
  void Keys(const std::string& keys) { session_->Keys(keys); }

  // Waits (up to ten seconds) until the condition holds.
  template <typename F>
  bool WaitFor(F cond) {
    for (int i = 0; i < 400; ++i) {
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return cond();
  }
  bool ScreenShows(const std::string& text) {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  std::string PaneModes() { return session_->PaneModes(); }
  std::string Pid() {
    return ReadText(dir_ / "pid.txt").substr(0, ReadText(dir_ / "pid.txt").find('\n'));
  }

  static bool Has(const std::string& stty, const std::string& flag) { return SttyHas(stty, flag); }

  std::unique_ptr<TmuxSession> session_;
  fs::path dir_;
  bool started_ = false;
};

TEST_F(Tmux, KeysAreDecodedAndTheTerminalIsGivenBack) {
  Start(false);
  if (IsSkipped()) return;
  ASSERT_TRUE(ScreenShows("READY 80x25"));
  EXPECT_NE(Screen().find("\u2592\u2592\u2592"), std::string::npos);
  const std::string raw = PaneModes();
  for (const char* flag : {"-echo", "-icanon", "-ixon", "-icrnl", "-iexten", "isig"})
    EXPECT_TRUE(Has(raw, flag)) << flag << " in\n" << raw;

  struct KeyCase {
    const char* tmuxKey;
    int code;
  } const cases[] = {
      {"Up", 0x148},   {"F1", 0x13B},  {"C-Left", 0x173}, {"M-z", 0x12C}, {"PageDown", 0x151},
      {"x", 'x'},      {"C-s", 0x13},  {"Enter", 13},     {"BSpace", 8},  {"Escape", 27},
      {"Home", 0x147}, {"F10", 0x144}, {"BTab", 0x10F},   {"DC", 0x153},  {"C-v", 0x16},
  };
  for (const KeyCase& k : cases) {
    Keys(k.tmuxKey);
    EXPECT_TRUE(ScreenShows(HexKey(k.code))) << k.tmuxKey << "\n" << Screen();
    Keys("a");  // a different key in between, so each wait sees a change
    ASSERT_TRUE(ScreenShows(HexKey('a')));
  }

  Keys("q");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "done.txt"); }));
  ExpectCooked(ReadText(dir_ / "after.txt"));
  // The normal screen keeps what the program left; the cursor is at row 5.
  EXPECT_NE(Screen().find("READY"), std::string::npos);
  EXPECT_EQ(TmuxOut("display -p '#{cursor_x},#{cursor_y}'"), "0,4\n");
}

TEST_F(Tmux, SigtermGivesTheTerminalBack) {
  Start(false);
  if (IsSkipped()) return;
  ASSERT_TRUE(ScreenShows("READY"));
  ASSERT_TRUE(WaitFor([&] { return !Pid().empty(); }));
  Sh("kill -TERM " + Pid());
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "done.txt"); }));
  ExpectCooked(ReadText(dir_ / "after.txt"));
}

TEST_F(Tmux, CtrlZGivesBackAndContinueTakesAgain) {
  Start(true);
  if (IsSkipped()) return;
  ASSERT_TRUE(ScreenShows("READY"));
  ASSERT_TRUE(WaitFor([&] { return Has(PaneModes(), "-icanon"); }));
  Keys("C-z");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "stopped.txt"); }));
  ExpectCooked(ReadText(dir_ / "stopped.txt"));
  std::ofstream(dir_ / "go.txt") << "go\n";
  ASSERT_TRUE(WaitFor([&] { return Has(PaneModes(), "-icanon"); }));
  Keys("Up");
  EXPECT_TRUE(ScreenShows(HexKey(0x148)));
  EXPECT_NE(Screen().find("READY"), std::string::npos);  // repainted
  Keys("q");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "done.txt"); }));
  ExpectCooked(ReadText(dir_ / "after.txt"));
}

TEST_F(Tmux, ResizeKeepsTheLayoutRepaintsAndHoldsKeysWhileTooSmall) {
  Start(false);
  if (IsSkipped()) return;
  ASSERT_TRUE(ScreenShows("READY 80x25"));
  TmuxOut("resize-window -x 100 -y 30");
  Keys("Up");
  ASSERT_TRUE(ScreenShows(HexKey(0x148)));
  const std::string wide = Screen();
  // The console takes the new size; this program lays out nothing itself,
  // so what it drew stays at the top left.
  EXPECT_NE(wide.find("READY 80x25"), std::string::npos) << wide;
  EXPECT_NE(wide.find("\u2592\u2592\u2592"), std::string::npos) << wide;
  // Smaller than the minimum (here the start size): one line says so, and
  // the key waits.
  TmuxOut("resize-window -x 60 -y 20");
  ASSERT_TRUE(ScreenShows("the terminal is 60x20; it needs at least 80x25"));
  Keys("Down");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Screen().find(HexKey(0x150)), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find("READY"), std::string::npos) << Screen();
  // Large enough again: the screen is drawn whole and the key acts.
  TmuxOut("resize-window -x 80 -y 25");
  ASSERT_TRUE(ScreenShows(HexKey(0x150)));
  EXPECT_NE(Screen().find("READY 80x25"), std::string::npos) << Screen();
  EXPECT_EQ(Screen().find("it needs at least"), std::string::npos) << Screen();
  Keys("q");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "done.txt"); }));
  ExpectCooked(ReadText(dir_ / "after.txt"));
}

}  // namespace
#endif
