// Processes that tests start, and their end. A test that starts a program
// ends what it started on every way out (a failed assertion, a timeout, an
// exception): ChildSession forks a child that leads a session of its own
// and ends it, with everything it started, when it goes; Shell() runs a
// command through /bin/sh so, bounded in time; EndProcesses() ends a set of
// processes found in /proc (a tmux session, say) and waits until they are
// gone. What cannot be ended fails the test, saying what is left. Every
// wait is also bounded by the test's own deadline, well inside the time
// CTest gives a test, so the clean-up runs before CTest kills anything.
// POSIX only (Linux for /proc); header only.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

using Clock = std::chrono::steady_clock;

// The time a test may take before its waits stop waiting: CTest ends a test
// after 300 seconds; this leaves room for the clean-up.
inline constexpr std::chrono::seconds kTestBudget{240};
// The longest a command run by Shell() may take.
inline constexpr int kShellLimitMs = 30000;

// TestStart(): when the running test started (set by the test programs'
// entry at each test's start; the program's start otherwise).
inline Clock::time_point& TestStart() {
  static Clock::time_point start = Clock::now();
  return start;
}

// Until(): the end of a wait of timeoutMs from now, never later than the
// test's deadline.
inline Clock::time_point Until(int timeoutMs) {
  return std::min(Clock::now() + std::chrono::milliseconds(timeoutMs), TestStart() + kTestBudget);
}

// One process as /proc/<pid>/stat shows it.
struct ProcessInfo {
  pid_t Pid = 0, Parent = 0, Group = 0, Session = 0;
  char State = '?';
  std::string Name;
  bool Alive() const { return State != 'Z' && State != 'X'; }
};

// Processes(): every process of the system (empty without /proc).
inline std::vector<ProcessInfo> Processes() {
  std::vector<ProcessInfo> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;  // gone meanwhile
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    ProcessInfo p;
    p.Pid = static_cast<pid_t>(pid);
    p.Name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    long parent = 0, group = 0, session = 0;
    if (!(rest >> p.State >> parent >> group >> session)) continue;
    p.Parent = static_cast<pid_t>(parent);
    p.Group = static_cast<pid_t>(group);
    p.Session = static_cast<pid_t>(session);
    out.push_back(p);
  }
  ::closedir(dir);
  return out;
}

// Describe(): "pid (name)" of each process, for failure messages.
inline std::string Describe(const std::vector<ProcessInfo>& procs) {
  std::string s;
  for (const ProcessInfo& p : procs)
    s += (s.empty() ? "" : ", ") + std::to_string(p.Pid) + " (" + p.Name + ")";
  return s;
}

// ReapChildren(): collects the ended children of this process among `pids`
// (all ended children when `pids` is empty) without waiting.
inline void ReapChildren(const std::vector<pid_t>& pids = {}) {
  if (pids.empty()) {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return;
  }
  for (const pid_t pid : pids) ::waitpid(pid, nullptr, WNOHANG);
}

// EndProcesses(): kills (SIGKILL) every living process that `match`
// selects, again and again until two scans in a row find none (a scan of
// /proc while processes come and go may miss one) or the time is up,
// reaping those that are children of this process. Returns what is still
// alive (empty: all ended).
inline std::vector<ProcessInfo> EndProcesses(const std::function<bool(const ProcessInfo&)>& match,
                                             int timeoutMs = 10000) {
  // Killing needs no more than a moment, whatever the test's deadline.
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int clean = 0;;) {
    std::vector<ProcessInfo> alive;
    std::vector<pid_t> ours;
    for (const ProcessInfo& p : Processes()) {
      if (!match(p)) continue;
      if (p.Parent == ::getpid()) ours.push_back(p.Pid);
      if (p.Alive()) alive.push_back(p);
    }
    for (const ProcessInfo& p : alive) ::kill(p.Pid, SIGKILL);
    ReapChildren(ours);
    clean = alive.empty() ? clean + 1 : 0;
    if (clean == 2 || Clock::now() >= until) return alive;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// ExpectEnded(): EndProcesses(), failing the test when something is left.
inline void ExpectEnded(const std::function<bool(const ProcessInfo&)>& match,
                        const std::string& what) {
  const std::vector<ProcessInfo> left = EndProcesses(match);
  if (!left.empty())
    ADD_FAILURE() << "could not end " << what << ": still running " << Describe(left);
}

// ChildSession: a forked child that leads a new session (and process group):
// everything it starts stays in that session, whatever process group it
// goes to, unless it makes a session of its own (as a daemon does), and no
// terminal is its controlling terminal. The child runs `inChild`, which
// must end in exec or _exit (in a process with threads only
// async-signal-safe calls are allowed there: prepare everything before).
// Everything in the session is killed when the object goes, or at End();
// what cannot be ended fails the test.
class ChildSession {
 public:
  explicit ChildSession(const std::function<void()>& inChild) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      inChild();
      ::_exit(127);
    }
    if (pid_ < 0) {
      ADD_FAILURE() << "fork failed: " << std::strerror(errno);
      return;
    }
  }
  ~ChildSession() { End(); }
  ChildSession(const ChildSession&) = delete;
  ChildSession& operator=(const ChildSession&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Poll(): the child's wait status once it has ended, without waiting.
  std::optional<int> Poll() {
    if (status_ || pid_ <= 0) return status_;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    return status_;
  }

  // Wait(): waits (bounded by timeoutMs and the test's deadline) for the
  // child to end; its wait status, or nothing when it did not end in time.
  std::optional<int> Wait(int timeoutMs) {
    const Clock::time_point until = Until(timeoutMs);
    while (!Poll() && pid_ > 0 && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Poll();
  }

  // End(): kills what is left of the session (the child and whatever it
  // started, in its group or in groups of their own: timeout(1), the jobs
  // of a job-control shell) and reaps the child. False, with a test
  // failure, when something of it is still running afterwards.
  bool End() {
    if (pid_ <= 0 || ended_) return true;
    ended_ = true;
    const pid_t session = pid_;
    ::kill(-session, SIGKILL);
    const std::vector<ProcessInfo> left = EndProcesses(
        [session](const ProcessInfo& p) { return p.Session == session || p.Group == session; });
    if (!status_) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    }
    if (!left.empty()) {
      ADD_FAILURE() << "could not end the processes of session " << session << ": still running "
                    << Describe(left);
      return false;
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool ended_ = false;
};

struct Output {
  int Status = -1;  // the exit code; -1 when the command did not exit
  std::string Text;
};

// Shell(): runs a command through /bin/sh in a ChildSession,
// with standard input empty (/dev/null) unless the command says otherwise,
// and returns its exit status and standard output. A command that does not
// end within timeoutMs (or the test's deadline) fails the test; whatever
// is left of what it started is killed in any case when it returns.
inline Output Shell(const std::string& command, int timeoutMs = kShellLimitMs) {
  Output out;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
    return out;
  }
  const char* const cmd = command.c_str();
  const int writeEnd = fds[1];
  ChildSession child([cmd, writeEnd] {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::dup2(writeEnd, STDOUT_FILENO);
    ::execl("/bin/sh", "sh", "-c", cmd, static_cast<char*>(nullptr));
  });
  ::close(fds[1]);
  const Clock::time_point until = Until(timeoutMs);
  bool eof = false;
  std::optional<int> status;
  while (!eof && Clock::now() < until) {
    pollfd p = {fds[0], POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[4096];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n > 0)
        out.Text.append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
        eof = true;
    }
    // Once the shell has ended, what it left running (and may hold its
    // output open) goes.
    if (!status && (status = child.Poll())) child.End();
  }
  ::close(fds[0]);
  if (!status) status = child.Wait(0);
  if (!status && eof)
    status = child.Wait(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count()));
  if (!status)
    ADD_FAILURE() << "the command did not end within " << timeoutMs / 1000
                  << " s (or the test's time); it is killed with everything it started:\n"
                  << command;
  child.End();
  if (status && WIFEXITED(*status)) out.Status = WEXITSTATUS(*status);
  return out;
}

// Quote(): s as one single-quoted shell word.
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// MakeSample(): the sample configuration of old-format files written into
// `dir` by the sample generator program.
inline void MakeSample(const std::filesystem::path& dir) {
  ASSERT_EQ(Shell(std::string(TOLUPD_MKSAMPLE) + " " + Quote(dir.string()) + " >/dev/null").Status,
            0);
}

}  // namespace test_support
