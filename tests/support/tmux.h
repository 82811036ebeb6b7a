// Helpers of the tests that run a real program in a terminal: shell
// commands with their output (support/process.h), a tmux server of its own
// with one session in a terminal of a chosen size, bounded waits for what
// the screen shows, and the terminal modes that stty reports. Header only:
// every test program that needs it includes it.
#pragma once

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/process.h"

namespace tmuxtest {

using test_support::MakeSample;
using test_support::Output;
using test_support::Quote;
using test_support::Shell;

inline bool HaveTmux() {
  return Shell("command -v tmux >/dev/null 2>&1").Status == 0;
}

// ReadText(): the whole file, empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// WaitForLine(): waits (bounded) until the file exists and ends with a line
// end (its writer is done), and returns its contents; empty on a timeout.
inline std::string WaitForLine(const std::filesystem::path& p, int timeoutMs = 10000) {
  const auto until = test_support::Until(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    const std::string text = ReadText(p);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return {};
}

inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The characters of one UTF-8 row, one string per cell.
inline std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> out;
  for (size_t i = 0; i < row.size();) {
    const auto b = static_cast<unsigned char>(row[i]);
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(row.substr(i, len));
    i += len;
  }
  return out;
}

// Columns from..to (1-based, inclusive) of a UTF-8 row.
inline std::string Columns(const std::string& row, int from, int to) {
  const auto cells = Cells(row);
  std::string out;
  for (int c = from; c <= to && c <= static_cast<int>(cells.size()); ++c) out += cells[c - 1];
  return out;
}

// AcsGlyph(): the glyph (UTF-8) a letter of the VT100 alternate character
// set draws; the letter itself for one outside the set.
inline std::string AcsGlyph(char c) {
  static const struct {
    char letter;
    const char* glyph;
  } kSet[] = {{'q', "─"}, {'x', "│"}, {'l', "┌"}, {'k', "┐"}, {'m', "└"}, {'j', "┘"},
              {'t', "├"}, {'u', "┤"}, {'v', "┴"}, {'w', "┬"}, {'n', "┼"}, {'a', "▒"},
              {'h', "░"}, {'0', "█"}, {'s', "⎽"}, {'o', "⎺"}, {'`', "◆"}, {'~', "·"},
              {'f', "°"}, {'g', "±"}, {'y', "≤"}, {'z', "≥"}, {'{', "π"}, {'}', "£"}};
  for (const auto& e : kSet)
    if (e.letter == c) return e.glyph;
  return std::string(1, c);
}

// SttyHas(): `stty -a` output shows the word (a flag such as "echo" or
// "-icanon") on its own.
inline bool SttyHas(const std::string& stty, const std::string& flag) {
  std::istringstream words(stty);
  std::string w;
  while (words >> w)
    if (w == flag) return true;
  return false;
}

// ExpectCooked(): the terminal modes an operator's shell works in.
inline void ExpectCooked(const std::string& stty) {
  for (const char* flag : {"echo", "icanon", "ixon", "icrnl", "iexten", "isig"})
    EXPECT_TRUE(SttyHas(stty, flag)) << flag << " in\n" << stty;
}

// TmuxSession: one tmux server of its own (a private socket, unique to
// this test program and session) with one session "main" running a command
// in a terminal of the given size. At the end the server is told to go and
// then everything is killed that runs in the pane's session (the command,
// the programs it started, in whatever process group) and the server
// itself; its socket goes too. What cannot be ended fails the test.
class TmuxSession {
 public:
  TmuxSession(int width, int height, const std::string& command)
      : socket_("tolupd-tmux-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_)),
        width_(width),
        height_(height) {
    const Output o = Run("new-session -d -P -F '#{pid} #{pane_pid} #{socket_path}' -s main -x " +
                         std::to_string(width) + " -y " + std::to_string(height) + " " +
                         Quote(command) + " 2>&1");
    started_ = o.Status == 0;
    std::istringstream ids(o.Text);
    long server = 0, pane = 0;
    if (started_ && ids >> server >> pane >> socketPath_) {
      server_ = static_cast<pid_t>(server);
      pane_ = static_cast<pid_t>(pane);
    }
    if (started_) Resize(width, height);
  }
  ~TmuxSession() { End(); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // End(): the server and everything in the pane's session end now (the
  // destructor does it); false, with a test failure, when something is
  // left running.
  bool End() {
    if (ended_) return true;
    ended_ = true;
    Run("kill-server >/dev/null 2>&1", 10000);
    const pid_t server = server_, pane = pane_;
    const std::vector<test_support::ProcessInfo> left =
        test_support::EndProcesses([server, pane](const test_support::ProcessInfo& p) {
          return (pane > 0 && p.Session == pane) ||
                 (server > 0 && p.Pid == server && p.Name.rfind("tmux", 0) == 0);
        });
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
    if (!left.empty()) {
      ADD_FAILURE() << "could not end the tmux session " << socket_ << ": still running "
                    << test_support::Describe(left);
      return false;
    }
    return true;
  }

  bool Started() const { return started_; }

  // Run(): one tmux command on this server.
  Output Run(const std::string& args, int timeoutMs = 20000) const {
    return Shell(Base() + " " + args, timeoutMs);
  }

  // Resize(): the terminal becomes width x height (the program sees
  // SIGWINCH); Capture() pads to the new size.
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    Run("resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height) +
        " >/dev/null 2>&1");
  }

  // The screen as rows of UTF-8 text, padded with blanks to the full width.
  std::vector<std::string> Capture() const {
    const Output o = Run("capture-pane -p -N -t main");
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < o.Text.size()) {
      const size_t nl = o.Text.find('\n', start);
      rows.push_back(
          o.Text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    rows.resize(static_cast<size_t>(height_));
    for (auto& r : rows) {
      const int have = static_cast<int>(Cells(r).size());
      if (have < width_) r += std::string(static_cast<size_t>(width_ - have), ' ');
    }
    return rows;
  }

  // CaptureDrawn(): the screen as Capture() gives it, but each cell drawn
  // through the alternate character set as the glyph that set draws (tmux
  // keeps such a cell as the set's letter with a mark that only its
  // escaped capture shows: SO before, SI after).
  std::vector<std::string> CaptureDrawn() const {
    const Output o = Run("capture-pane -p -e -N -t main");
    std::vector<std::string> rows(1);
    bool alternate = false;
    const std::string& t = o.Text;
    for (size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '\x1b') {  // a sequence: CSI ... final byte, or ESC and one more
        if (i + 1 < t.size() && t[i + 1] == '[') {
          i += 2;
          while (i < t.size() && !(t[i] >= 0x40 && t[i] <= 0x7E)) ++i;
        } else {
          ++i;
        }
      } else if (c == '\x0e') {
        alternate = true;
      } else if (c == '\x0f') {
        alternate = false;
      } else if (c == '\n') {
        rows.emplace_back();
      } else {
        rows.back() += alternate ? AcsGlyph(c) : std::string(1, c);
      }
    }
    rows.resize(static_cast<size_t>(height_));
    for (auto& r : rows) {
      const int have = static_cast<int>(Cells(r).size());
      if (have < width_) r += std::string(static_cast<size_t>(width_ - have), ' ');
    }
    return rows;
  }

  // Record(): from now on every byte the program writes to the terminal is
  // appended to `file` as well.
  void Record(const std::filesystem::path& file) const {
    Run("pipe-pane -o -t main " + Quote("cat >> " + Quote(file.string())) + " >/dev/null 2>&1");
  }

  // Shows(): some row contains text now.
  bool Shows(const std::string& text) const {
    for (const auto& r : Capture())
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  // WaitFor(): waits (bounded) until some row contains text; returns the
  // screen (and fails the test on a timeout).
  std::vector<std::string> WaitFor(const std::string& text, int timeoutMs = 10000) const {
    const auto until = test_support::Until(timeoutMs);
    std::vector<std::string> rows;
    while (std::chrono::steady_clock::now() < until) {
      rows = Capture();
      for (const auto& r : rows)
        if (r.find(text) != std::string::npos) return rows;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ADD_FAILURE() << "timed out waiting for \"" << text << "\"; the screen:\n" << Join(rows);
    return rows;
  }

  // WaitGone(): waits (bounded) until text no longer shows.
  void WaitGone(const std::string& text, int timeoutMs = 10000) const {
    const auto until = test_support::Until(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      if (!Shows(text)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ADD_FAILURE() << "still showing \"" << text << "\"";
  }

  // Keys(): tmux send-keys arguments, all sent in one go.
  void Keys(const std::string& keys) const {
    Run("send-keys -t main " + keys + " >/dev/null 2>&1");
  }

  // The cursor as 1-based (column, row).
  std::pair<int, int> Cursor() const {
    const Output o = Run("display-message -p -t main '#{cursor_x} #{cursor_y}'");
    int x = -1, y = -1;
    std::sscanf(o.Text.c_str(), "%d %d", &x, &y);
    return {x + 1, y + 1};
  }

  // PaneModes(): what `stty -a` reports for the session's terminal now.
  std::string PaneModes() const {
    const Output tty = Run("display-message -p -t main '#{pane_tty}'");
    const std::string path = tty.Text.substr(0, tty.Text.find('\n'));
    if (path.empty()) return {};
    return Shell("stty -a < " + Quote(path) + " 2>/dev/null").Text;
  }

  static std::string Join(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
  }

 private:
  std::string Base() const { return "tmux -u -f /dev/null -L " + socket_; }

  static inline int counter_ = 0;
  std::string socket_;
  std::string socketPath_;
  pid_t server_ = 0, pane_ = 0;  // the server's process, the pane's (its session)
  int width_, height_;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace tmuxtest
