// The built program under hostile terminal and process conditions: the
// terminal resized (or of an odd size) while a dialog waits, hung up,
// interrupted or stopped; standard output a pipe nobody reads, closed or
// full; standard input closed, empty, non-blocking or full of bytes that
// are no key; standard error closed during a failure; TERM unset or
// "dumb"; locales that are not UTF-8; a start in the background; and keys
// that arrive in one burst or one byte at a time. Every run is bounded: a
// child that does not end in time is killed and the test fails. The tmux
// tests are skipped without tmux.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "driver_support.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;
using namespace tmuxtest;
using namespace std::string_view_literals;

constexpr int kRunLimitMs = 20000;  // the longest any run of the program may take

// Key bytes of a whole interactive run as a pipe gives them: yes to the
// welcome question, Down to the hatch entries, Enter (convert), Enter (the
// completion box), Down Down to the group entries, Enter, Enter, Esc (leave
// the menu) and Enter (the closing box). Esc goes before a line end, so it
// is not read as Alt with the next key.
constexpr std::string_view kRunKeys = "y\x1b[B\r\r\x1b[B\x1b[B\r\r\x1b\n";
// The same run as tmux keys sent in one go; the second Esc closes the
// closing box (Esc and Enter in one read are Alt-Enter, as a terminal sends
// it).
constexpr const char* kRunTmuxKeys = "y Down Enter Enter Down Down Enter Enter Escape Escape";

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (const char c : bytes) {
    s += digits[static_cast<uint8_t>(c) >> 4];
    s += digits[static_cast<uint8_t>(c) & 15];
  }
  return s;
}

std::string Unhex(std::string_view hex) {
  std::string s;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    s += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
  return s;
}

std::string Self() {
  return fs::read_symlink("/proc/self/exe").string();
}

// The shell words that run one of the HostileChild programs below.
std::string ChildCommand(const std::string& name) {
  return Quote(Self()) + " --gtest_also_run_disabled_tests --gtest_filter=HostileChild.DISABLED_" +
         name;
}

// Child programs, run by the tests through this test binary: disabled, so
// they run only when named.

// Writes the bytes of $HOSTILE_KEYS (hex) to file descriptor 3 one at a
// time, a few milliseconds apart (well inside the key decoder's wait after
// an ESC), then closes it: a slow line typing the keys.
TEST(HostileChild, DISABLED_SlowKeys) {
  const char* hex = std::getenv("HOSTILE_KEYS");
  ASSERT_NE(hex, nullptr);
  for (const char c : Unhex(hex)) {
    ASSERT_EQ(::write(3, &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ::close(3);
}

// Runs the program as `tolupd /FORCE cfg/` with standard output a pipe
// whose reading end is already closed (stdin and everything else as
// given): it replaces this process, so the caller sees its status.
TEST(HostileChild, DISABLED_ClosedStdout) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ASSERT_EQ(::dup2(fds[1], STDOUT_FILENO), STDOUT_FILENO);
  ::close(fds[1]);
  ::signal(SIGPIPE, SIG_DFL);
  ::execl(TOLUPD_BINARY, TOLUPD_BINARY, "/FORCE", "cfg/", static_cast<char*>(nullptr));
  ::_exit(127);
}

// Runs the program interactively with SIGTTOU and SIGTTIN blocked, as a
// careless parent may leave them; it replaces this process.
TEST(HostileChild, DISABLED_BlockedTtyStops) {
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTTOU);
  sigaddset(&stops, SIGTTIN);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &stops, nullptr), 0);
  ::execl(TOLUPD_BINARY, TOLUPD_BINARY, static_cast<char*>(nullptr));
  ::_exit(127);
}

// How a bounded run ended.
struct Ending {
  bool Exited = false;
  int Code = -1;   // the exit code when Exited
  int Signal = 0;  // the signal that ended it otherwise
  bool TimedOut = false;
};

// RunBounded(): runs the program with `args` in `dir`; `setup` runs in the
// child before the program starts (it arranges standard input and output).
// The child is killed, with all it started, when it does not end within
// the limit (and in any case when this returns).
Ending RunBounded(const fs::path& dir, const std::vector<std::string>& args,
                  const std::function<void()>& setup) {
  // Everything the child needs is made before the fork: it only makes
  // system calls (another thread of the test may hold the heap's lock).
  std::string prog = TOLUPD_BINARY;
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.push_back(prog.data());
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  test_support::ChildSession child([&] {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    setup();
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  });
  Ending e;
  const std::optional<int> status = child.Wait(kRunLimitMs);
  if (!status) {
    e.TimedOut = true;
    return e;
  }
  e.Exited = WIFEXITED(*status);
  e.Code = e.Exited ? WEXITSTATUS(*status) : -1;
  e.Signal = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
  return e;
}

// Sends bytes to a child's standard input through a pipe that is then
// closed (the input ends after them); returns the reading end.
int PipeWith(std::string_view bytes) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  // Small enough for the pipe's buffer, so this never blocks.
  const ssize_t n = ::write(fds[1], bytes.data(), bytes.size());
  (void)n;
  ::close(fds[1]);
  return fds[0];
}

// Moves fd onto target in a child (fd -1: target closed).
void Place(int fd, int target) {
  if (fd < 0) {
    ::close(target);
    return;
  }
  if (fd != target) {
    ::dup2(fd, target);
    ::close(fd);
  }
}

// The files of the sample that a run converted: their backups exist.
std::vector<std::string> Converted(const fs::path& cfg) {
  std::vector<std::string> out;
  for (const char* backup :
       {"MGICFILE.BAK", "hatch.bak", "fareas.bak", "grpfile.bak", "nodefile.bak"})
    if (fs::exists(cfg / backup)) out.push_back(backup);
  return out;
}

const std::vector<std::string> kAllFive = {"MGICFILE.BAK", "hatch.bak", "fareas.bak", "grpfile.bak",
                                           "nodefile.bak"};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Standard output that cannot take the transcript.

struct StdoutCase {
  const char* Name;
  // Arranges standard output in the child.
  void (*Arrange)();
  bool ParentIgnoresSigpipe;
  // Expected exit code and the files converted.
  int Code;
  bool ConvertsAll;
};

void ClosedPipe() {
  int fds[2];
  if (::pipe(fds) != 0) ::_exit(125);
  ::close(fds[0]);
  Place(fds[1], STDOUT_FILENO);
}
void ClosedFd() {
  ::close(STDOUT_FILENO);
}
void DevFull() {
  Place(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
}

// A pipe nobody reads ends the run at the first wait, before any file is
// touched, as a failed console write: the run-time support's report and
// exit code 217, whether or not the parent ignored SIGPIPE (the program
// never dies of the signal). A closed or full standard output is no reader
// going away: the run goes on without a transcript and the keys decide.
const StdoutCase kStdoutCases[] = {
    {"pipe without reader", ClosedPipe, false, 217, false},
    {"pipe without reader, SIGPIPE ignored", ClosedPipe, true, 217, false},
    {"closed", ClosedFd, false, 0, true},
    {"/dev/full", DevFull, false, 0, true},
};

TEST(Hostile, StandardOutputThatTakesNothing) {
  // What the keys convert with a standard output that takes everything.
  TempDir normal;
  MakeSample(normal / "cfg");
  const int keys = PipeWith("y\n\n\n\n\n\n\n");
  const Ending ok = RunBounded(normal.Path(), {"/FORCE", "cfg/"}, [&] {
    Place(keys, STDIN_FILENO);
    Place(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
  });
  ::close(keys);
  ASSERT_TRUE(ok.Exited && ok.Code == 0);
  const auto converted = Snapshot(normal / "cfg");

  for (const StdoutCase& c : kStdoutCases) {
    SCOPED_TRACE(c.Name);
    TempDir work;
    MakeSample(work / "cfg");
    const auto before = Snapshot(work / "cfg");
    const int in = PipeWith("y\n\n\n\n\n\n\n");
    const Ending e = RunBounded(work.Path(), {"/FORCE", "cfg/"}, [&] {
      Place(in, STDIN_FILENO);
      if (c.ParentIgnoresSigpipe) ::signal(SIGPIPE, SIG_IGN);
      c.Arrange();
    });
    ::close(in);
    ASSERT_FALSE(e.TimedOut);
    EXPECT_TRUE(e.Exited) << "signal " << e.Signal;
    EXPECT_EQ(e.Code, c.Code);
    // With standard output closed, the files opened take its number: not a
    // byte of them may differ.
    EXPECT_EQ(Snapshot(work / "cfg"), c.ConvertsAll ? converted : before);
  }
}

// Neither standard input nor output open: nobody to talk to. The fatal
// run-time error 103 is reported on standard error (exit code 254) before
// anything is looked at.
TEST(Hostile, NoInputAndNoOutput) {
  TempDir work;
  MakeSample(work / "cfg");
  const auto before = Snapshot(work / "cfg");
  const fs::path err = work / "err";
  const Ending e = RunBounded(work.Path(), {"/FORCE", "cfg/"}, [&] {
    ::close(STDIN_FILENO);
    ::close(STDOUT_FILENO);
    Place(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
  });
  ASSERT_FALSE(e.TimedOut);
  EXPECT_TRUE(e.Exited);
  EXPECT_EQ(e.Code, 254);
  EXPECT_NE(ReadText(err).find("File not open, program aborted."), std::string::npos)
      << ReadText(err);
  EXPECT_EQ(Snapshot(work / "cfg"), before);
}

// Standard error closed while a conversion fails (a file-size limit stops
// the writing of the second file in the batch order): the files opened
// take its number, yet the report never lands in one of them; the failed
// file is put back and the run ends with 217.
TEST(Hostile, ClosedStandardErrorDuringAFailure) {
  TempDir work;
  MakeSample(work / "cfg");
  const auto before = Snapshot(work / "cfg");
  const int keys = PipeWith("y\n\n\n\n\n\n\n");
  const Ending e = RunBounded(work.Path(), {"/FORCE", "cfg/"}, [&] {
    Place(keys, STDIN_FILENO);
    Place(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
    ::close(STDERR_FILENO);
    // The new hatch file (484 bytes) fits; the new MGICFILE.TVN does not.
    const struct rlimit limit = {1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  ::close(keys);
  ASSERT_FALSE(e.TimedOut);
  EXPECT_TRUE(e.Exited) << "signal " << e.Signal;
  EXPECT_EQ(e.Code, 217);
  const auto after = Snapshot(work / "cfg");
  EXPECT_EQ(Converted(work / "cfg"), std::vector<std::string>{"hatch.bak"});
  for (const auto& [name, bytes] : after) {
    if (name == "hatch.tvn" || name == "hatch.bak") continue;
    EXPECT_EQ(bytes, before.at(name)) << name;
  }
  EXPECT_EQ(after.at("hatch.bak"), before.at("hatch.tvn"));
  EXPECT_EQ(after.at("hatch.tvn").size(), 2u * 242);
}

// ---------------------------------------------------------------------------
// Standard input that ends: every further key is Esc.

struct StdinCase {
  const char* Name;
  void (*Arrange)(int keys);  // keys: a pipe with the case's bytes
  std::string_view Bytes;
  bool ConvertsAll;
};

void StdinClosed(int keys) {
  ::close(keys);
  ::close(STDIN_FILENO);
}
void StdinDevNull(int keys) {
  ::close(keys);
  Place(::open("/dev/null", O_RDONLY), STDIN_FILENO);
}
void StdinPipe(int keys) {
  Place(keys, STDIN_FILENO);
}
// A pipe left non-blocking (the flag belongs to the open pipe, so a parent
// can leave it so): reads that find nothing are waited for, not taken as
// the end.
void StdinNonBlockingPipe(int keys) {
  Place(keys, STDIN_FILENO);
  ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
}

// Bytes that are no key a dialog answers to: NUL, bytes that are not
// UTF-8 (a stray continuation, overlong and surrogate forms, beyond
// U+10FFFF), sequences the decoder does not know (a huge parameter, a
// private mode, too many parameters, an unknown SS3 key), F5, and a
// character cut off by the next byte; then "y".
constexpr std::string_view kGarbageThenYes =
    "\x00\xff\xfe\x80\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80"
    "\x1b[999999999999~\x1b[?1049h\x1b[1;2;3;4;5;6;7;8;9;10H\x1bOZ\x1b[15~\xe2\x82y"sv;
constexpr std::string_view kGarbage = kGarbageThenYes.substr(0, kGarbageThenYes.size() - 1);

// Esc answers the welcome question no; after a yes, Esc closes each report
// box (the batch order goes on) and the closing box.
const StdinCase kStdinCases[] = {
    {"closed", StdinClosed, "", false},
    {"/dev/null", StdinDevNull, "", false},
    {"empty pipe", StdinPipe, "", false},
    {"ends in the middle of a sequence", StdinPipe, "\x1b[", false},
    {"ends after yes", StdinPipe, "y", true},
    {"garbage, then the end", StdinPipe, kGarbage, false},
    {"garbage, then yes", StdinPipe, kGarbageThenYes, true},
    {"non-blocking, ends after yes", StdinNonBlockingPipe, "y", true},
};

TEST(Hostile, StandardInputThatEnds) {
  for (const StdinCase& c : kStdinCases) {
    SCOPED_TRACE(c.Name);
    TempDir work;
    MakeSample(work / "cfg");
    const auto before = Snapshot(work / "cfg");
    const int keys = PipeWith(c.Bytes);
    const fs::path log = work / "log";
    const Ending e = RunBounded(work.Path(), {"/FORCE", "cfg/"}, [&] {
      c.Arrange(keys);
      Place(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    });
    ::close(keys);
    ASSERT_FALSE(e.TimedOut);
    EXPECT_TRUE(e.Exited) << "signal " << e.Signal;
    EXPECT_EQ(e.Code, 0);
    const std::string transcript = ReadText(log);
    EXPECT_EQ(Count(transcript, "Do you want to update the TOLVEN version 4.33/5.x/6.x"), 1u)
        << transcript;
    if (c.ConvertsAll) {
      EXPECT_EQ(Converted(work / "cfg"), kAllFive);
      EXPECT_EQ(Count(transcript, "Please finish the updating procedure"), 1u) << transcript;
    } else {
      EXPECT_EQ(Snapshot(work / "cfg"), before);
      EXPECT_EQ(Count(transcript, "Converting "), 0u) << transcript;
    }
  }
}

// Keys that trickle into a non-blocking pipe: the reads that find nothing
// yet are waited for, never taken as the end of the input.
TEST(Hostile, KeysTrickleIntoANonBlockingPipe) {
  TempDir work;
  MakeSample(work / "cfg");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  std::thread writer([fd = fds[1]] {
    for (const char c : std::string_view("y\n\n\n\n\n\n\n")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (::write(fd, &c, 1) != 1) break;
    }
    ::close(fd);
  });
  const Ending e = RunBounded(work.Path(), {"/FORCE", "cfg/"}, [&] {
    ::close(fds[1]);
    Place(fds[0], STDIN_FILENO);
    Place(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
  });
  writer.join();
  ::close(fds[0]);
  ASSERT_FALSE(e.TimedOut);
  EXPECT_TRUE(e.Exited && e.Code == 0) << e.Code << " " << e.Signal;
  EXPECT_EQ(Converted(work / "cfg"), kAllFive);
}

// ---------------------------------------------------------------------------
// Locales: the output is UTF-8 whatever the locale says, so the transcript
// is the same bytes everywhere; only a CP850 locale picks the single-line
// box characters (the system code page chooses them).

struct LocaleCase {
  const char* Env;
  const char* BoxCorner;  // the welcome box's top-left corner
};

const LocaleCase kLocaleCases[] = {
    {"LANG=C.UTF-8", "╒"},
    {"LANG=C", "╒"},
    {"LC_ALL=POSIX", "╒"},
    {"LANG=de_DE.ISO-8859-1", "╒"},
    {"LC_ALL=fr_FR.ISO8859-15@euro", "╒"},
    {"LC_ALL=de_DE.CP850", "┌"},
};

std::string PipedInteractiveTranscript(const fs::path& work, const std::string& env,
                                       std::string_view keys) {
  std::ofstream(work / "keys", std::ios::binary) << keys;
  const Output o = Shell("cd " + Quote(work.string()) + " && env -u LC_ALL -u LC_CTYPE -u LANG " +
                         env + " TOLVEN=cfg/ timeout " + std::to_string(kRunLimitMs / 1000) + " " +
                         Quote(TOLUPD_BINARY) + " < keys > log; echo $?");
  EXPECT_EQ(o.Text, "0\n") << env;
  return ReadText(work / "log");
}

TEST(Hostile, LocalesThatAreNotUtf8) {
  std::string reference;
  for (const LocaleCase& c : kLocaleCases) {
    SCOPED_TRACE(c.Env);
    TempDir work;
    MakeSample(work / "cfg");
    const std::string t = PipedInteractiveTranscript(work.Path(), c.Env, kRunKeys);
    // The header, the shade and the welcome box in UTF-8.
    EXPECT_NE(t.find("╒" + Repeat("═", 78) + "╕\n"), std::string::npos) << t;
    EXPECT_NE(t.find(Repeat("▒", 80) + "\n"), std::string::npos);
    EXPECT_NE(t.find(c.BoxCorner + Repeat(std::string_view(c.BoxCorner) == "╒" ? "═" : "─", 4)),
              std::string::npos)
        << t;
    EXPECT_EQ(Converted(work / "cfg"), (std::vector<std::string>{"hatch.bak", "grpfile.bak"}));
    if (std::string_view(c.BoxCorner) != "╒") continue;
    if (reference.empty())
      reference = t;
    else
      EXPECT_EQ(t, reference);
  }
}

// ---------------------------------------------------------------------------
// Keys in one burst and one byte at a time give the same run.

TEST(Hostile, PipedKeysInOneBurstOrByteByByte) {
  TempDir burst, slow;
  MakeSample(burst / "cfg");
  MakeSample(slow / "cfg");
  const std::string fast = PipedInteractiveTranscript(burst.Path(), "LANG=C.UTF-8", kRunKeys);
  const Output o =
      Shell("cd " + Quote(slow.Path().string()) + " && HOSTILE_KEYS=" + Hex(kRunKeys) + " " +
            ChildCommand("SlowKeys") + " 3>&1 >/dev/null 2>&1 | LANG=C.UTF-8 TOLVEN=cfg/ timeout " +
            std::to_string(kRunLimitMs / 1000) + " " + Quote(TOLUPD_BINARY) + " > log; echo $?");
  EXPECT_EQ(o.Text, "0\n");
  const std::string byByte = ReadText(slow / "log");
  EXPECT_EQ(byByte, fast);
  EXPECT_EQ(Count(fast, "Update procedure completed"), 2u) << fast;
  EXPECT_EQ(Count(fast, "Please finish the updating procedure"), 1u) << fast;
  EXPECT_EQ(Converted(burst / "cfg"), (std::vector<std::string>{"hatch.bak", "grpfile.bak"}));
  EXPECT_EQ(Snapshot(slow / "cfg"), Snapshot(burst / "cfg"));
}

// ---------------------------------------------------------------------------
// In a terminal (tmux).

// The shell command that runs `program` in work and records its exit code
// and the terminal's modes after it.
std::string RunAndRecord(const fs::path& work, const std::string& program) {
  return "cd " + Quote(work.string()) + " && " + program +
         "; echo $? > rc; stty -a > stty; exec sleep 600";
}

std::string Interactive(const std::string& env = "LANG=C.UTF-8") {
  return "env " + env + " TOLVEN=cfg/ " + Quote(TOLUPD_BINARY);
}

// Waits (bounded) until check holds for the screen.
bool WaitScreen(const TmuxSession& tmux,
                const std::function<bool(const std::vector<std::string>&)>& check) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000);
  while (std::chrono::steady_clock::now() < until) {
    if (check(tmux.Capture())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return check(tmux.Capture());
}

// WaitSteady(): waits (bounded) until the screen shows text and stays the
// same for a moment (the dialog is drawn and waits for a key); returns it.
std::vector<std::string> WaitSteady(const TmuxSession& tmux, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000);
  std::vector<std::string> last = tmux.Capture();
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::vector<std::string> now = tmux.Capture();
    if (now == last && TmuxSession::Join(now).find(text) != std::string::npos) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << "no steady screen with \"" << text << "\":\n" << TmuxSession::Join(last);
  return last;
}

// ClearPane(): wipes what the terminal shows, behind the program's back, as
// a terminal that loses its contents on a resize does; only a full repaint
// brings the screen back.
void ClearPane(const TmuxSession& tmux) {
  const Output tty = tmux.Run("display-message -p -t main '#{pane_tty}'");
  const std::string path = tty.Text.substr(0, tty.Text.find('\n'));
  Shell("printf '\\033[H\\033[2J' > " + Quote(path));
}

void ExpectHatchOnly(const fs::path& cfg) {
  EXPECT_EQ(Converted(cfg), std::vector<std::string>{"hatch.bak"});
}

// ScreenOfAFreshRun(): the steady screen a run started at width x height
// shows once `keys` are typed and `text` shows.
std::vector<std::string> ScreenOfAFreshRun(int width, int height, const std::string& keys,
                                           const std::string& text) {
  TempDir work;
  MakeSample(work / "cfg");
  TmuxSession tmux(width, height, RunAndRecord(work.Path(), Interactive()));
  if (!tmux.Started()) return {};
  WaitSteady(tmux, "Welcome to the TOLVEN update utility");
  if (!keys.empty()) tmux.Keys(keys);
  return WaitSteady(tmux, text);
}

// The terminal shrinks and grows (and loses what it showed) while the
// welcome box and the menu wait: below the smallest size the screens need
// the notice stands; at any size they fit, the whole screen is drawn again
// laid out for that size, as a run started at that size draws it; the run
// goes on to a conversion and a normal end with the terminal given back.
TEST(HostileTerminal, ResizedWhileDialogsWait) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  MakeSample(work / "cfg");
  TmuxSession tmux(80, 25, RunAndRecord(work.Path(), Interactive()));
  ASSERT_TRUE(tmux.Started());
  WaitSteady(tmux, "Welcome to the TOLVEN update utility");
  ASSERT_FALSE(testing::Test::HasFailure());
  EXPECT_TRUE(SttyHas(tmux.PaneModes(), "-icanon"));

  // Smaller than the screens need, then larger: the welcome box as a start
  // at the larger size shows it.
  tmux.Resize(60, 20);
  tmux.WaitFor("the terminal is 60x20; it needs at least");
  ClearPane(tmux);
  tmux.Resize(100, 30);
  const auto welcome = ScreenOfAFreshRun(100, 30, "", "Welcome to the TOLVEN update utility");
  ASSERT_FALSE(welcome.empty());
  EXPECT_TRUE(WaitScreen(tmux, [&](const auto& s) { return s == welcome; }))
      << TmuxSession::Join(tmux.Capture()) << "\nwanted\n"
      << TmuxSession::Join(welcome);

  tmux.Keys("y");
  tmux.WaitGone("Welcome to the TOLVEN");
  WaitSteady(tmux, "Convert the Magic filename configuration");
  tmux.Resize(50, 15);
  tmux.Run("resize-pane -t main -x 70 -y 22 >/dev/null 2>&1");
  ClearPane(tmux);
  tmux.Resize(90, 28);
  const auto menu = ScreenOfAFreshRun(90, 28, "y", "Convert the Magic filename configuration");
  ASSERT_FALSE(menu.empty());
  EXPECT_TRUE(WaitScreen(tmux, [&](const auto& s) { return s == menu; }))
      << TmuxSession::Join(tmux.Capture()) << "\nwanted\n"
      << TmuxSession::Join(menu);

  tmux.Keys("Down");
  tmux.WaitFor("Convert the Hatch configuration to 6.01 format");
  tmux.Keys("Enter");
  tmux.WaitFor("Update procedure completed");
  tmux.Resize(80, 25);
  tmux.Keys("Enter");
  tmux.WaitGone("Update procedure completed");
  tmux.Keys("Escape");
  tmux.WaitFor("Please finish the updating procedure with the following steps");
  tmux.Keys("Enter");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
  ExpectCooked(WaitForLine(work / "stty"));
  const auto end = tmux.Capture();
  EXPECT_EQ(end[0], "╒" + Repeat("═", 78) + "╕");
  // Below the header, the record of the run.
  EXPECT_EQ(Trim(end[4]), "hatch.tvn: converted, 2 records, old file kept as hatch.bak");
  for (int r = 6; r <= 25; ++r) EXPECT_EQ(Trim(end[r - 1]), "") << "row " << r;
  ExpectHatchOnly(work / "cfg");
}

// Terminals of odd sizes at the start: smaller than the screens need (the
// run is refused with exit status 2 before the terminal or a file is
// touched), larger than the 255 x 255 the console can address, or one that
// reports no size at all (taken as 80 x 25). The header spans the width the
// program took; the whole run, typed ahead in one burst once the terminal
// is in raw mode, converts the hatch entries and ends with 0.
struct SizeCase {
  int Width, Height;
  const char* Before;  // shell words run before the program
  int HeaderWidth;     // 0: the screen is not checked
  bool Refused;        // too small: exit status 2, nothing touched
};

const SizeCase kSizeCases[] = {
    {40, 12, "true", 0, true},
    {1, 1, "true", 0, true},
    {300, 100, "true", 255, false},
    {100, 30, "stty rows 0 cols 0", 80, false},
};

TEST(HostileTerminal, OddSizesAtTheStart) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " " + c.Before);
    TempDir work;
    MakeSample(work / "cfg");
    const auto before = Snapshot(work / "cfg");
    TmuxSession tmux(c.Width, c.Height,
                     RunAndRecord(work.Path(), std::string(c.Before) + " && " + Interactive()));
    ASSERT_TRUE(tmux.Started());
    if (c.Refused) {
      EXPECT_EQ(WaitForLine(work / "rc"), "2\n");
      ExpectCooked(WaitForLine(work / "stty"));
      EXPECT_EQ(Snapshot(work / "cfg"), before);
      continue;
    }
    EXPECT_TRUE(
        WaitScreen(tmux, [&](const auto&) { return SttyHas(tmux.PaneModes(), "-icanon"); }));
    if (c.HeaderWidth > 0) {
      const std::string header = "╒" + Repeat("═", c.HeaderWidth - 2) + "╕";
      const auto blanks = static_cast<size_t>(c.Width - c.HeaderWidth);
      EXPECT_TRUE(WaitScreen(tmux, [&](const auto& s) {
        return !s.empty() && s[0] == header + std::string(blanks, ' ');
      })) << TmuxSession::Join(tmux.Capture());
    }
    tmux.Keys("y Down Enter Enter Escape Escape");
    EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
    ExpectCooked(WaitForLine(work / "stty"));
    ExpectHatchOnly(work / "cfg");
  }
}

// Standard input the terminal, standard output a pipe whose reader is gone:
// the program ends at its first wait with exit code 217 (a failed console
// write), having converted nothing, and the terminal it had switched to raw mode is
// in its normal modes again.
TEST(HostileTerminal, ClosedPipeOnStandardOutput) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  MakeSample(work / "cfg");
  const auto before = Snapshot(work / "cfg");
  TmuxSession tmux(80, 25, RunAndRecord(work.Path(), ChildCommand("ClosedStdout")));
  ASSERT_TRUE(tmux.Started());
  const std::string rc = WaitForLine(work / "rc");
  if (rc.empty()) tmux.Keys("n");  // let a run that waits end, then fail
  EXPECT_EQ(rc, "217\n");
  ExpectCooked(WaitForLine(work / "stty"));
  ExpectCooked(tmux.PaneModes());
  EXPECT_EQ(Snapshot(work / "cfg"), before);
}

// Standard input closed or empty while the screen is a terminal: the
// welcome box is answered by Esc (no), the working area is cleared and the
// run ends with 0.
TEST(HostileTerminal, StandardInputThatEnds) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const char* redirect : {"<&-", "</dev/null"}) {
    SCOPED_TRACE(redirect);
    TempDir work;
    MakeSample(work / "cfg");
    const auto before = Snapshot(work / "cfg");
    TmuxSession tmux(80, 25, RunAndRecord(work.Path(), Interactive() + " " + redirect));
    ASSERT_TRUE(tmux.Started());
    EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
    ExpectCooked(WaitForLine(work / "stty"));
    const auto end = tmux.Capture();
    EXPECT_EQ(end[0], "╒" + Repeat("═", 78) + "╕");
    for (int r = 5; r <= 25; ++r) EXPECT_EQ(Trim(end[r - 1]), "") << "row " << r;
    EXPECT_EQ(Snapshot(work / "cfg"), before);
  }
}

// TERM and the locale: with TERM unset the screen is drawn as on any VT
// terminal; TERM=dumb gets the plain transcript on the terminal, its keys
// still read without echo and Enter; a locale that is not UTF-8 (also one
// named but not installed) gets its frames through the terminal's
// alternate character set, the double lines as single ones. Each run
// converts the hatch entries and ends with 0 and the terminal given back.
struct EnvCase {
  const char* Env;  // arguments of env(1)
  bool Drawn;
  bool Utf8;
};

const EnvCase kEnvCases[] = {
    {"-u TERM LANG=C.UTF-8", true, true},
    {"TERM=dumb LANG=C.UTF-8", false, true},
    {"-u LANG -u LC_CTYPE LC_ALL=C", true, false},
    {"-u LANG LC_ALL=POSIX", true, false},
    {"-u LC_ALL -u LC_CTYPE LANG=de_DE.ISO-8859-1", true, false},
};

TEST(HostileTerminal, TermAndLocale) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const EnvCase& c : kEnvCases) {
    SCOPED_TRACE(c.Env);
    TempDir work;
    MakeSample(work / "cfg");
    TmuxSession tmux(80, 25, RunAndRecord(work.Path(), Interactive(c.Env)));
    ASSERT_TRUE(tmux.Started());
    tmux.WaitFor("Do you want to update the TOLVEN version 4.33/5.x/6.x");
    if (testing::Test::HasFailure()) return;
    const std::string header = c.Utf8 ? "╒" + Repeat("═", 78) + "╕" : "┌" + Repeat("─", 78) + "┐";
    const auto s = tmux.CaptureDrawn();
    EXPECT_NE(TmuxSession::Join(s).find(header), std::string::npos) << TmuxSession::Join(s);
    EXPECT_TRUE(SttyHas(tmux.PaneModes(), "-echo"));
    tmux.Keys("y");
    tmux.WaitFor("Convert Hatch entries");
    tmux.Keys("Down");
    tmux.WaitFor("Convert the Hatch configuration to 6.01 format");
    tmux.Keys("Enter");
    tmux.WaitFor("Update procedure completed");
    tmux.Keys("Enter");
    tmux.Keys("Escape");
    tmux.WaitFor("Please finish the updating procedure with the following steps");
    tmux.Keys("Enter");
    EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
    ExpectCooked(WaitForLine(work / "stty"));
    const auto end = tmux.CaptureDrawn();
    if (c.Drawn) {
      EXPECT_EQ(end[0], header);
      EXPECT_EQ(Trim(end[4]), "hatch.tvn: converted, 2 records, old file kept as hatch.bak");
      for (int r = 6; r <= 25; ++r) EXPECT_EQ(Trim(end[r - 1]), "") << "row " << r;
    } else {
      // The transcript stays on the terminal; nothing was drawn over it.
      const std::string text = TmuxSession::Join(end);
      EXPECT_NE(text.find("Please finish the updating procedure"), std::string::npos) << text;
      EXPECT_NE(text.find("Run TOLCFG Index"), std::string::npos) << text;
    }
    ExpectHatchOnly(work / "cfg");
  }
}

// The terminal hangs up (its window is closed) while the menu waits, after
// one conversion, with SIGHUP ignored as under nohup: the input has ended,
// so Esc leaves the menu and closes the closing box; the run ends with 0
// and the directory holds exactly the one conversion.
TEST(HostileTerminal, HangUpWhileTheMenuWaits) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  MakeSample(work / "cfg");
  const auto before = Snapshot(work / "cfg");
  // read returns at the hang-up, so nothing is left running.
  TmuxSession tmux(80, 25,
                   "trap '' HUP; cd " + Quote(work.Path().string()) + " && " + Interactive() +
                       "; echo $? > rc; read -r line");
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Welcome to the TOLVEN update utility");
  tmux.Keys("y");
  tmux.WaitFor("Convert Hatch entries");
  tmux.Keys("Down");
  tmux.WaitFor("Convert the Hatch configuration to 6.01 format");
  tmux.Keys("Enter");
  tmux.WaitFor("Update procedure completed");
  tmux.Keys("Enter");
  tmux.WaitGone("Update procedure completed");
  tmux.Run("kill-server >/dev/null 2>&1");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
  ExpectHatchOnly(work / "cfg");
  EXPECT_EQ(ReadBytes(work / "cfg" / "hatch.bak"), before.at("hatch.tvn"));
  EXPECT_EQ(fs::file_size(work / "cfg" / "hatch.tvn"), 2u * 242);
}

// Ctrl-C while the menu waits after one conversion: the program ends by
// SIGINT (the shell reports 130) with the terminal given back, and the
// directory holds that one complete conversion. (The shell catches SIGINT
// itself, so it lives on to record the end.)
TEST(HostileTerminal, InterruptedWhileTheMenuWaits) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  MakeSample(work / "cfg");
  const auto before = Snapshot(work / "cfg");
  TmuxSession tmux(80, 25, "trap : INT; " + RunAndRecord(work.Path(), Interactive()));
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Welcome to the TOLVEN update utility");
  tmux.Keys("y");
  tmux.WaitFor("Convert Hatch entries");
  tmux.Keys("Down Enter");
  tmux.WaitFor("Update procedure completed");
  tmux.Keys("Enter");
  tmux.WaitGone("Update procedure completed");
  tmux.Keys("C-c");
  EXPECT_EQ(WaitForLine(work / "rc"), std::to_string(128 + SIGINT) + "\n");
  ExpectCooked(WaitForLine(work / "stty"));
  ExpectHatchOnly(work / "cfg");
  EXPECT_EQ(ReadBytes(work / "cfg" / "hatch.bak"), before.at("hatch.tvn"));
  EXPECT_EQ(fs::file_size(work / "cfg" / "hatch.tvn"), 2u * 242);
}

// Ctrl-Z while the welcome box waits: the shell gets the terminal in its
// own modes; the screen is wiped while the program is stopped; fg takes the
// terminal again and draws the whole screen, and the run goes on.
TEST(HostileTerminal, StoppedAndContinuedWhileTheWelcomeWaits) {
  if (!HaveTmux() || Shell("command -v bash >/dev/null 2>&1").Status != 0)
    GTEST_SKIP() << "tmux or bash is not installed";
  TempDir work;
  MakeSample(work / "cfg");
  std::ofstream(work / "run.sh") << "set -m\n"
                                 << "cd " << Quote(work.Path().string()) << "\n"
                                 << Interactive() << "\n"
                                 << "stty -a > stty-stopped\n"
                                 << "while [ ! -f go ]; do sleep 0.05; done\n"
                                 << "fg\n"
                                 << "echo $? > rc; stty -a > stty; exec sleep 600\n";
  TmuxSession tmux(80, 25, "bash --norc --noprofile " + Quote((work / "run.sh").string()));
  ASSERT_TRUE(tmux.Started());
  const auto welcome = WaitSteady(tmux, "Welcome to the TOLVEN update utility");
  ASSERT_FALSE(testing::Test::HasFailure());
  EXPECT_TRUE(WaitScreen(tmux, [&](const auto&) { return SttyHas(tmux.PaneModes(), "-icanon"); }));
  tmux.Keys("C-z");
  ExpectCooked(WaitForLine(work / "stty-stopped"));
  ClearPane(tmux);
  std::ofstream(work / "go") << "go\n";
  EXPECT_TRUE(WaitScreen(tmux, [&](const auto& s) { return s == welcome; }))
      << TmuxSession::Join(tmux.Capture());
  tmux.Keys("y");
  tmux.WaitFor("Convert Hatch entries");
  tmux.Keys("Down Enter");
  tmux.WaitFor("Update procedure completed");
  tmux.Keys("Enter Escape");
  tmux.WaitFor("Please finish the updating procedure with the following steps");
  tmux.Keys("Enter");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
  ExpectCooked(WaitForLine(work / "stty"));
  ExpectHatchOnly(work / "cfg");
}

// Started in the background by a job-control shell that lets its jobs
// ignore SIGTTOU and SIGTTIN, or by a parent that left them blocked: the
// program does not touch the terminal the shell is using but stops like any
// background job that wants it; brought to the foreground it runs, and the
// shell gets its modes back at the end.
struct BackgroundCase {
  const char* Name;
  std::string (*Start)();  // shell words that start the program
};

const BackgroundCase kBackgroundCases[] = {
    {"ignored", [] { return "trap '' TTOU TTIN; " + Interactive(); }},
    {"blocked", [] { return "LANG=C.UTF-8 TOLVEN=cfg/ " + ChildCommand("BlockedTtyStops"); }},
};

TEST(HostileTerminal, StartedInTheBackground) {
  if (!HaveTmux() || Shell("command -v bash >/dev/null 2>&1").Status != 0)
    GTEST_SKIP() << "tmux or bash is not installed";
  for (const BackgroundCase& c : kBackgroundCases) {
    SCOPED_TRACE(c.Name);
    TempDir work;
    MakeSample(work / "cfg");
    const auto before = Snapshot(work / "cfg");
    std::ofstream(work / "run.sh")
        << "set -m\n"
        << "cd " << Quote(work.Path().string()) << "\n"
        << "(" << c.Start() << ") &\n"
        << "for i in $(seq 200); do case $(ps -o stat= -p $!) in T*) break;; esac; sleep 0.05; "
           "done\n"
        << "ps -o stat= -p $! > state; stty -a > stty-bg\n"
        << "fg\n"
        << "echo $? > rc; stty -a > stty; exec sleep 600\n";
    TmuxSession tmux(80, 25, "bash --norc --noprofile " + Quote((work / "run.sh").string()));
    ASSERT_TRUE(tmux.Started());
    EXPECT_EQ(WaitForLine(work / "state").substr(0, 1), "T");
    ExpectCooked(WaitForLine(work / "stty-bg"));
    tmux.WaitFor("Welcome to the TOLVEN update utility");
    EXPECT_TRUE(SttyHas(tmux.PaneModes(), "-icanon"));
    tmux.Keys("n");
    EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
    ExpectCooked(WaitForLine(work / "stty"));
    EXPECT_EQ(Snapshot(work / "cfg"), before);
  }
}

// The whole run typed in one burst in the terminal, and the same keys
// arriving one byte at a time through a pipe: the same end screen, the same
// files.
TEST(HostileTerminal, KeysInOneBurstOrByteByByte) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir burst, slow;
  MakeSample(burst / "cfg");
  MakeSample(slow / "cfg");

  TmuxSession typed(80, 25, RunAndRecord(burst.Path(), Interactive()));
  ASSERT_TRUE(typed.Started());
  typed.WaitFor("Welcome to the TOLVEN update utility");
  typed.Keys(kRunTmuxKeys);
  EXPECT_EQ(WaitForLine(burst / "rc"), "0\n");
  ExpectCooked(WaitForLine(burst / "stty"));

  TmuxSession piped(
      80, 25,
      RunAndRecord(slow.Path(), "HOSTILE_KEYS=" + Hex(kRunKeys) + " " + ChildCommand("SlowKeys") +
                                    " 3>&1 >/dev/null 2>&1 | " + Interactive()));
  ASSERT_TRUE(piped.Started());
  EXPECT_EQ(WaitForLine(slow / "rc"), "0\n");
  ExpectCooked(WaitForLine(slow / "stty"));

  EXPECT_EQ(typed.Capture(), piped.Capture());
  EXPECT_EQ(Converted(burst / "cfg"), (std::vector<std::string>{"hatch.bak", "grpfile.bak"}));
  EXPECT_EQ(Snapshot(slow / "cfg"), Snapshot(burst / "cfg"));
}

}  // namespace
