// Entry point of every test program: runs the tests with the in-memory
// console installed, so no test ever touches the real terminal. On Linux
// the test program also keeps every process it starts within reach: it is
// the "subreaper" of its descendants (a daemon a test starts, such as a
// tmux server, or a program whose shell has gone, stays its descendant
// instead of passing to init), so the process tree CTest ends on a timeout
// holds them all; and at the end of each test whatever the test left
// running among them fails the test and is killed.
#include <gtest/gtest.h>

#include "platform/console.h"

#ifdef __linux__
#include <sys/prctl.h>

#include <set>

#include "support/process.h"

namespace {

class EndWhatTheTestStarted : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    test_support::TestStart() = test_support::Clock::now();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    using test_support::ProcessInfo;
    const pid_t self = ::getpid();
    const auto children = [self] {
      std::vector<ProcessInfo> out;
      for (const ProcessInfo& p : test_support::Processes())
        if (p.Parent == self && p.Alive()) out.push_back(p);
      return out;
    };
    // A child that is ending (a tmux server told to go) is given a moment.
    std::vector<ProcessInfo> left;
    const auto until = test_support::Clock::now() + std::chrono::seconds(2);
    for (;;) {
      test_support::ReapChildren();
      left = children();
      if (left.empty() || test_support::Clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (left.empty()) return;
    ADD_FAILURE() << "the test left running " << test_support::Describe(left)
                  << "; they are killed with their process groups and sessions";
    std::set<pid_t> pids, groups, sessions;
    for (const ProcessInfo& p : left) {
      pids.insert(p.Pid);
      if (p.Group != ::getpgrp()) groups.insert(p.Group);
      if (p.Session != ::getsid(0)) sessions.insert(p.Session);
    }
    test_support::ExpectEnded(
        [&](const ProcessInfo& p) {
          return pids.count(p.Pid) || groups.count(p.Group) || sessions.count(p.Session);
        },
        "what the test left running");
    test_support::ReapChildren();
  }
};

}  // namespace
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  platform::UseMemoryConsole(80, 25);
#ifdef __linux__
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  testing::UnitTest::GetInstance()->listeners().Append(new EndWhatTheTestStarted);
#endif
  return RUN_ALL_TESTS();
}
