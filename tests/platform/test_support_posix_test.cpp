// The helpers that start programs for the tests end what they started:
// a command that outlives its limit fails the test and goes, with what it
// started in its own process group and in groups of their own (timeout(1)
// makes one); a tmux session's pane goes with everything in it, also what
// ignores the hang-up; a child session goes when its guard does.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"
#include "support/tmux.h"

namespace {

using test_support::Quote;
using test_support::ScratchDir;

// The pids written one a line into a file.
std::vector<pid_t> PidsIn(const std::string& path) {
  std::vector<pid_t> out;
  std::istringstream in(test_support::ReadFile(path));
  long pid = 0;
  while (in >> pid) out.push_back(static_cast<pid_t>(pid));
  return out;
}

// Alive(): the process exists and has not ended (a zombie has).
bool Alive(pid_t pid) {
  for (const test_support::ProcessInfo& p : test_support::Processes())
    if (p.Pid == pid) return p.Alive();
  return false;
}

// Starts, in the background, a process that ignores SIGHUP and SIGTERM
// (in the shell's group) and one under timeout(1) (in a group of its
// own), writes their pids, then waits.
std::string Stubborn(const std::string& pids) {
  return "trap '' HUP TERM; (trap '' HUP TERM; exec sleep 300) & echo $! > " + Quote(pids) +
         "; timeout 300 sleep 300 & echo $! >> " + Quote(pids) + "; while :; do sleep 1; done";
}

TEST(TestSupport, ShellEndsACommandThatOutlivesItsLimitAndFails) {
  ScratchDir dir;
  const std::string pids = dir.File("pids");
  EXPECT_NONFATAL_FAILURE(test_support::Shell(Stubborn(pids), 1000), "did not end within");
  const std::vector<pid_t> started = PidsIn(pids);
  ASSERT_EQ(started.size(), 2u);
  for (const pid_t pid : started) EXPECT_FALSE(Alive(pid)) << pid;
}

TEST(TestSupport, ShellEndsWhatACommandLeftRunning) {
  ScratchDir dir;
  const std::string pids = dir.File("pids");
  const test_support::Output o = test_support::Shell(
      "(trap '' HUP TERM; exec sleep 300) & echo $! > " + Quote(pids) +
      "; timeout 300 sleep 300 > /dev/null & echo $! >> " + Quote(pids) + "; echo done");
  EXPECT_EQ(o.Status, 0);
  EXPECT_EQ(o.Text, "done\n");
  const std::vector<pid_t> started = PidsIn(pids);
  ASSERT_EQ(started.size(), 2u);
  for (const pid_t pid : started) EXPECT_FALSE(Alive(pid)) << pid;
}

TEST(TestSupport, TmuxSessionEndsEverythingInItsPane) {
  if (!tmuxtest::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  const std::string pids = dir.File("pids");
  {
    // bash with job control puts the jobs in groups of their own.
    tmuxtest::TmuxSession tmux(80, 25, "set -m; " + Stubborn(pids));
    ASSERT_TRUE(tmux.Started());
    ASSERT_NE(tmuxtest::WaitForLine(pids), "");
    for (int i = 0; i < 500 && PidsIn(pids).size() < 2; ++i) ::usleep(10000);
  }
  const std::vector<pid_t> started = PidsIn(pids);
  ASSERT_EQ(started.size(), 2u);
  for (const pid_t pid : started) EXPECT_FALSE(Alive(pid)) << pid;
}

TEST(TestSupport, ChildSessionEndsItsSessionWhenItGoes) {
  ScratchDir dir;
  const std::string pids = dir.File("pids");
  const std::string command = "(exec sleep 300) & echo $! > " + Quote(pids) + "; exec sleep 300";
  pid_t leader = 0;
  {
    const char* cmd = command.c_str();
    test_support::ChildSession child(
        [cmd] { ::execl("/bin/sh", "sh", "-c", cmd, static_cast<char*>(nullptr)); });
    ASSERT_TRUE(child.Started());
    leader = child.Pid();
    ASSERT_NE(tmuxtest::WaitForLine(pids), "");
    EXPECT_FALSE(child.Wait(100));  // still running
  }
  EXPECT_FALSE(Alive(leader));
  for (const pid_t pid : PidsIn(pids)) EXPECT_FALSE(Alive(pid)) << pid;
}

}  // namespace
