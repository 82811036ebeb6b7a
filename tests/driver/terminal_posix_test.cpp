// The program in a real terminal (tmux) as operators have theirs: locales
// and TERM values (what bytes are sent, what the screen shows), a window
// made larger and smaller while a dialog waits (the screen laid out again),
// and the end of a run (the terminal's own colours below the header).
// Skipped when tmux is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "driver/convert.h"
#include "driver/dialogue.h"
#include "driver_support.h"
#include "support/tmux.h"
#include "tui/frame.h"
#include "tui/menu.h"
#include "tui/msgbox.h"

namespace {

using namespace drivertest;
using namespace tmuxtest;

// The shell command of a run in `work` on the sample in cfg/: it waits for
// the file "go" (so that the test records every byte from the first), runs
// `program` with the environment `env` (arguments of env(1)) and records
// its exit status in rc.
std::string GoThenRun(const TempDir& work, const std::string& env,
                      const std::string& program = Quote(TOLUPD_BINARY)) {
  return "cd " + Quote(work.Path().string()) +
         " && while [ ! -f go ]; do sleep 0.02; done; trap : INT; env " + env + " TOLVEN=cfg/ " +
         program + "; echo $? > rc; exec sleep 600";
}

// Starts the program: every byte it writes goes to work/bytes.
void Go(const TmuxSession& tmux, const TempDir& work) {
  tmux.Record(work / "bytes");
  std::ofstream(work / "go") << "go\n";
}

// Waits (bounded) until check holds for what the screen shows.
template <typename Check>
bool WaitUntil(Check check) {
  const auto until = test_support::Until(10000);
  while (std::chrono::steady_clock::now() < until) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return check();
}

// HasColourSgr(): some SGR sequence in bytes sets a colour.
bool HasColourSgr(const std::string& bytes) {
  for (size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
    size_t j = i + 2;
    while (j < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';'))
      ++j;
    if (j >= bytes.size() || bytes[j] != 'm') continue;
    std::string params = bytes.substr(i + 2, j - i - 2) + ";";
    for (size_t k = 0, e; (e = params.find(';', k)) != std::string::npos; k = e + 1) {
      if (e == k) continue;
      const int p = std::stoi(params.substr(k, e - k));
      if ((p >= 30 && p <= 38) || (p >= 40 && p <= 48) || (p >= 90 && p <= 97) ||
          (p >= 100 && p <= 107))
        return true;
    }
  }
  return false;
}

// HasSgrParam(): some SGR sequence in text has the parameter p.
bool HasSgrParam(const std::string& text, int p) {
  for (size_t i = text.find("\x1b["); i != std::string::npos; i = text.find("\x1b[", i + 1)) {
    const size_t m = text.find_first_not_of("0123456789;", i + 2);
    if (m == std::string::npos || text[m] != 'm') continue;
    const std::string params = ";" + text.substr(i + 2, m - i - 2) + ";";
    if (params.find(";" + std::to_string(p) + ";") != std::string::npos) return true;
  }
  return false;
}

bool HasHighBytes(const std::string& bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) > 127) return true;
  return false;
}

// The rows of the escaped capture (SGR and SO/SI kept).
std::vector<std::string> EscapedRows(const TmuxSession& tmux) {
  const std::string text = tmux.Run("capture-pane -p -e -N -t main").Text;
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    rows.push_back(text.substr(start, nl - start));
  return rows;
}

std::string Glyph(uint8_t cp437) {
  return platform::Cp437ToUtf8(cp437);
}

// ---------------------------------------------------------------------------
// Locales by TERM values.

struct TermCase {
  const char* Term;
  bool Colours;  // the entry names colours
};

const TermCase kTerms[] = {
    {"xterm-256color", true}, {"xterm", true}, {"linux", true}, {"vt100", false}, {"screen", true},
};

// One run at the welcome box and the menu: the bytes sent, the frames, the
// fill and the selection as the terminal shows them; then it is left with
// Esc and the welcome answered no.
void CheckLocaleAndTerm(const std::string& localeEnv, bool utf8) {
  for (const TermCase& t : kTerms) {
    SCOPED_TRACE(localeEnv + " TERM=" + t.Term);
    TempDir work;
    MakeSample(work / "cfg");
    TmuxSession tmux(80, 25, GoThenRun(work, localeEnv + " TERM=" + t.Term));
    ASSERT_TRUE(tmux.Started());
    Go(tmux, work);
    tmux.WaitFor("Do you want to update the TOLVEN version 4.33/5.x/6.x");
    tmux.Keys("y");
    tmux.WaitFor("Convert the Magic filename configuration to 6.01 format");
    if (testing::Test::HasFailure()) return;
    const auto menu = driver::ConversionMenu();
    const auto s = tmux.CaptureDrawn();
    if (utf8) {
      EXPECT_EQ(s[0], "╒" + Repeat("═", 78) + "╕") << TmuxSession::Join(s);
      EXPECT_EQ(Columns(s[4], 1, 3), "▒▒▒");
      EXPECT_EQ(Columns(s[menu->Y1 - 1], menu->X1, menu->X1), Glyph(tui::BoxChars().TopLeft));
    } else {
      // Through the alternate set, the double lines as single ones; the
      // shade as the set's checkerboard.
      EXPECT_EQ(s[0], "┌" + Repeat("─", 78) + "┐") << TmuxSession::Join(s);
      EXPECT_EQ(s[3], "└" + Repeat("─", 78) + "┘") << TmuxSession::Join(s);
      EXPECT_EQ(Columns(s[1], 1, 1), "│");
      EXPECT_EQ(Columns(s[4], 1, 3), "▒▒▒");
      EXPECT_EQ(s[23], Repeat("─", 80));
      EXPECT_EQ(Columns(s[menu->Y1 - 1], menu->X1, menu->X1), "┌") << TmuxSession::Join(s);
      EXPECT_EQ(Columns(s[menu->Y2 - 1], menu->X2, menu->X2), "┘") << TmuxSession::Join(s);
    }
    // The selected item stands out: in colour, or in reverse video where
    // the entry has no colours.
    const auto rows = EscapedRows(tmux);
    ASSERT_GE(rows.size(), 11u);
    const std::string& selected = rows[menu->Items[0]->Row - 1];
    const std::string& plain = rows[menu->Items[1]->Row - 1];
    if (!t.Colours) {
      EXPECT_TRUE(HasSgrParam(selected, 7)) << selected;
      EXPECT_FALSE(HasSgrParam(plain, 7)) << plain;
    }
    tmux.Keys("Escape");
    EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
    const std::string bytes = ReadText(work / "bytes");
    ASSERT_FALSE(bytes.empty());
    if (!utf8) {
      EXPECT_FALSE(HasHighBytes(bytes));
      EXPECT_NE(bytes.find(t.Term == std::string("xterm") || t.Term == std::string("xterm-256color")
                               ? "\x1b(0"
                               : "\x0e"),
                std::string::npos);
    }
    EXPECT_EQ(HasColourSgr(bytes), t.Colours);
  }
}

TEST(TerminalCharset, Utf8Locale) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  CheckLocaleAndTerm("-u LANG -u LC_CTYPE LC_ALL=C.UTF-8", true);
}

TEST(TerminalCharset, CLocale) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  CheckLocaleAndTerm("-u LANG -u LC_CTYPE LC_ALL=C", false);
}

TEST(TerminalCharset, PosixLocale) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  CheckLocaleAndTerm("-u LC_ALL -u LC_CTYPE LANG=POSIX", false);
}

// An ISO-8859-1 locale, made for the test in a directory of its own (the
// system's locales are not touched).
class Latin1Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string made = Shell("localedef -i en_US -f ISO-8859-1 " +
                                   Quote((dir_ / "en_US.ISO-8859-1").string()) + " 2>&1")
                                 .Text;
    const Output charmap =
        Shell("LOCPATH=" + Quote(dir_.Path().string()) + " LC_ALL=en_US.ISO-8859-1 locale charmap");
    if (charmap.Text != "ISO-8859-1\n")
      GTEST_SKIP() << "no ISO-8859-1 locale could be made (localedef and the locales "
                      "package's sources are needed): "
                   << made;
  }
  std::string Env() const {
    return "-u LC_ALL -u LC_CTYPE LOCPATH=" + Quote(dir_.Path().string()) +
           " LANG=en_US.ISO-8859-1";
  }
  TempDir dir_;
};

TEST_F(Latin1Locale, ByTerm) {
  CheckLocaleAndTerm(Env(), false);
}

// A transcript is a UTF-8 file whatever the locale.
TEST_F(Latin1Locale, TranscriptsStayUtf8) {
  for (const std::string& env : {std::string("-u LANG -u LC_CTYPE LC_ALL=C"), Env()}) {
    SCOPED_TRACE(env);
    TempDir work;
    MakeSample(work / "cfg");
    const Output o = Shell("cd " + Quote(work.Path().string()) + " && echo n | env " + env +
                           " TOLVEN=cfg/ " + Quote(TOLUPD_BINARY) + " > transcript; echo $?");
    EXPECT_EQ(o.Text, "0\n");
    EXPECT_NE(ReadText(work / "transcript").find("╒═"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// A window made larger and smaller while a dialog waits.

enum class Stage { Welcome, Menu, Result };

struct ResizeCase {
  const char* Name;
  std::vector<std::pair<int, int>> Sizes;  // the first at the start
  Stage At;
};

const ResizeCase kResizeCases[] = {
    {"welcome, 120x40 then 80x25", {{120, 40}, {80, 25}}, Stage::Welcome},
    {"welcome, 80x25 then 120x40", {{80, 25}, {120, 40}}, Stage::Welcome},
    {"welcome, 80x25, 100x30, 80x16", {{80, 25}, {100, 30}, {80, 16}}, Stage::Welcome},
    {"menu, 120x40 then 80x25", {{120, 40}, {80, 25}}, Stage::Menu},
    {"menu, 80x25 then 120x40", {{80, 25}, {120, 40}}, Stage::Menu},
    {"menu, 80x25, 100x30, 80x16", {{80, 25}, {100, 30}, {80, 16}}, Stage::Menu},
    {"result, 120x40 then 80x25", {{120, 40}, {80, 25}}, Stage::Result},
    {"result, 80x25 then 120x40", {{80, 25}, {120, 40}}, Stage::Result},
    {"result, 80x25, 100x30, 80x16", {{80, 25}, {100, 30}, {80, 16}}, Stage::Result},
};

// Steady(): the screen once two looks a moment apart agree (bounded).
std::vector<std::string> Steady(const TmuxSession& tmux) {
  std::vector<std::string> last = tmux.Capture();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::string> now = tmux.Capture();
    if (now == last) break;
    last = std::move(now);
  }
  return last;
}

// The toolkit's offsets on a screen of that size.
int ColumnOffset(int w) {
  return w > 80 ? (w - 80) / 2 : 0;
}
int RowOffset(int h) {
  return h != 25 ? (h - 25) / 2 : 0;
}

// The frame's corners of a box at (x1, y1)-(x2, y2) stand on the screen.
void ExpectCorners(const std::vector<std::string>& s, int x1, int y1, int x2, int y2) {
  ASSERT_GE(y1, 1);
  ASSERT_LE(y2, static_cast<int>(s.size()));
  const tui::BoxCharSet& bc = tui::BoxChars();
  EXPECT_EQ(Columns(s[y1 - 1], x1, x1), Glyph(bc.TopLeft)) << TmuxSession::Join(s);
  EXPECT_EQ(Columns(s[y1 - 1], x2, x2), Glyph(bc.TopRight)) << TmuxSession::Join(s);
  EXPECT_EQ(Columns(s[y2 - 1], x1, x1), Glyph(bc.BottomLeft)) << TmuxSession::Join(s);
  EXPECT_EQ(Columns(s[y2 - 1], x2, x2), Glyph(bc.BottomRight)) << TmuxSession::Join(s);
}

// The box that ends a conversion, as ConvertFile builds it.
tui::MessageBox CompletionBox() {
  for (tui::MessageBox& box : driver::ReportBoxes(""))
    if (!box.Lines.empty() && box.Lines[0] == "Update procedure completed") return box;
  ADD_FAILURE() << "no completion box among the reports";
  return {};
}

// What the screen at w x h must show at the stage: the header across the
// width, the rule above the last row, the fill, the dialog where the same
// rule as at the start puts it, and the status line on the last row.
void ExpectLaidOut(const std::vector<std::string>& s, int w, int h, Stage at) {
  ASSERT_EQ(static_cast<int>(s.size()), h);
  EXPECT_EQ(s[0], "╒" + Repeat("═", w - 2) + "╕") << TmuxSession::Join(s);
  EXPECT_EQ(s[static_cast<size_t>(h - 2)], Repeat("═", w)) << TmuxSession::Join(s);
  EXPECT_EQ(Columns(s[4], 1, 1), "▒");
  EXPECT_EQ(Columns(s[4], w, w), "▒");
  const int dx = ColumnOffset(w);
  const std::string last = s[static_cast<size_t>(h - 1)];
  if (at == Stage::Welcome) {
    const tui::BoxGeometry g = tui::BoxLayout(driver::DialogueBoxes()[0], h);
    ExpectCorners(s, g.X1 + dx, g.Y1, g.X2 + dx, g.Y2);
  } else if (at == Stage::Menu) {
    const auto m = driver::ConversionMenu();
    const int dy = RowOffset(h);
    ExpectCorners(s, m->X1 + dx, m->Y1 + dy, m->X2 + dx, m->Y2 + dy);
    EXPECT_EQ(last.rfind("Convert the Hatch configuration to 6.01 format", 0), 0u) << last;
    // The bar on the second item, as before the resize.
    EXPECT_EQ(Columns(s[m->Items[1]->Row + dy - 1], m->Items[1]->Column + dx,
                      m->Items[1]->Column + dx + 20),
              "Convert Hatch entries");
  } else {
    const tui::BoxGeometry g = tui::BoxLayout(CompletionBox(), h);
    ExpectCorners(s, g.X1 + dx, g.Y1, g.X2 + dx, g.Y2);
    EXPECT_EQ(last.rfind("Converting HATCH.TVN, please wait", 0), 0u) << last;
  }
}

TEST(TerminalResize, LaidOutAgainAtEachSize) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const ResizeCase& c : kResizeCases) {
    SCOPED_TRACE(c.Name);
    TempDir work;
    MakeSample(work / "cfg");
    const auto [w0, h0] = c.Sizes.front();
    TmuxSession tmux(w0, h0, GoThenRun(work, "LANG=C.UTF-8"));
    ASSERT_TRUE(tmux.Started());
    Go(tmux, work);
    tmux.WaitFor("Do you want to update the TOLVEN version 4.33/5.x/6.x");
    if (c.At == Stage::Welcome) {
      tmux.Keys("Tab");  // the selection on "No"
    } else {
      tmux.Keys("y");
      tmux.WaitFor("Convert the Magic filename configuration to 6.01 format");
      tmux.Keys("Down");
      tmux.WaitFor("Convert the Hatch configuration to 6.01 format");
      if (c.At == Stage::Result) {
        tmux.Keys("Enter");
        tmux.WaitFor("Update procedure completed");
      }
    }
    if (testing::Test::HasFailure()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (size_t i = 1; i < c.Sizes.size(); ++i) {
      const auto [w, h] = c.Sizes[i];
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      tmux.Resize(w, h);
      const std::string header = "╒" + Repeat("═", w - 2) + "╕";
      EXPECT_TRUE(WaitUntil([&] { return tmux.Capture()[0] == header; }))
          << TmuxSession::Join(tmux.Capture());
      ExpectLaidOut(Steady(tmux), w, h, c.At);
    }
    // A key typed right after a resize acts on the dialog as it stood.
    const int h = c.Sizes.back().second;
    tmux.Resize(c.Sizes.front().first, c.Sizes.front().second);
    tmux.Keys("Enter");
    if (c.At == Stage::Welcome) {
      // "No" stayed selected: the run ends, nothing converted.
      EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
      EXPECT_FALSE(fs::exists(work / "cfg" / "hatch.bak"));
      continue;
    }
    if (c.At == Stage::Menu) {
      tmux.WaitFor("Update procedure completed");
      EXPECT_TRUE(fs::exists(work / "cfg" / "hatch.bak"));
      tmux.Keys("Enter");
    }
    // Back in the menu, on the item chosen.
    EXPECT_TRUE(WaitUntil([&] {
      const auto s = tmux.Capture();
      return !tmux.Shows("Update procedure completed") &&
             s.back().rfind("Convert the Hatch configuration to 6.01 format", 0) == 0;
    })) << TmuxSession::Join(tmux.Capture())
        << " after " << h << " rows";
    tmux.Keys("Escape");
    tmux.WaitFor("Please finish the updating procedure with the following steps");
    tmux.Keys("Enter");
    EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
    EXPECT_TRUE(fs::exists(work / "cfg" / "hatch.bak"));
    EXPECT_FALSE(fs::exists(work / "cfg" / "MGICFILE.BAK"));
  }
}

// ---------------------------------------------------------------------------
// The end of a run: the header stays, the rest is the terminal's own.

struct EndCase {
  const char* Name;
  const char* Program;  // shell words that start the program
  // Typed once the welcome box waits, each step once the screen shows the
  // dialog it is for (an Esc followed at once by another key would be read
  // as Alt with that key).
  struct Step {
    const char* Keys;
    const char* Then;       // the screen shows this before the next step; "" none
    const char* Gone = "";  // ... and no longer this
  };
  std::vector<Step> Steps;
  int Signal;   // sent to the program then, 0 none
  int Status;   // what the shell records
  int Written;  // rows under the header written after the end (the
                // record, the shell's word on a crash); -1: a report
                // of unknown length
};

const EndCase kEndCases[] = {
    {"normal end",
     "",
     {{"y", "Convert the Magic filename configuration"},
      {"Down", "Convert the Hatch configuration"},
      {"Enter", "Update procedure completed"},
      {"Enter", "Convert the Hatch configuration", "Update procedure completed"},
      {"Escape", "Please finish the updating procedure"},
      {"Enter", ""}},
     0,
     0,
     1},
    {"Ctrl-C", "", {{"C-c", ""}}, 0, 128 + SIGINT, 0},
    // Every write of a file fails: the conversion ends the run as a failure.
    {"failure",
     "ulimit -f 0; trap '' XFSZ;",
     {{"y", "Convert the Magic filename configuration"},
      {"Down", "Convert the Hatch configuration"},
      {"Enter", ""}},
     0,
     217,
     -1},
    // An abort, as a failed check ends a program (the sanitizers leave
    // SIGABRT to the program; SIGSEGV they report themselves).
    {"abort", "ulimit -c 0;", {}, SIGABRT, 128 + SIGABRT, 2},
};

TEST(TerminalEnd, TheTerminalsOwnColoursBelowTheHeader) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(c.Name);
    TempDir work;
    MakeSample(work / "cfg");
    const std::string program =
        "sh -c " + Quote(std::string(c.Program) + " echo $$ > pid; exec " + Quote(TOLUPD_BINARY));
    TmuxSession tmux(80, 25, GoThenRun(work, "LANG=C.UTF-8", program));
    ASSERT_TRUE(tmux.Started());
    Go(tmux, work);
    const auto before = tmux.WaitFor("Do you want to update the TOLVEN version 4.33/5.x/6.x");
    if (testing::Test::HasFailure()) return;
    for (const EndCase::Step& step : c.Steps) {
      tmux.Keys(step.Keys);
      if (*step.Gone) tmux.WaitGone(step.Gone);
      if (*step.Then) tmux.WaitFor(step.Then);
    }
    if (c.Signal != 0) {
      const std::string pid = WaitForLine(work / "pid");
      ASSERT_FALSE(pid.empty());
      ::kill(std::stoi(pid), c.Signal);
    }
    EXPECT_EQ(WaitForLine(work / "rc"), std::to_string(c.Status) + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The bytes: the attributes reset, then (moving the cursor only) the
    // rest of the screen erased; no colour after it.
    const std::string bytes = ReadText(work / "bytes");
    const size_t clear = bytes.rfind("\x1b[J");
    ASSERT_NE(clear, std::string::npos);
    const size_t reset = bytes.rfind("\x1b[0m", clear);
    ASSERT_NE(reset, std::string::npos);
    const std::string between = bytes.substr(reset + 4, clear - reset - 4);
    EXPECT_EQ(between.find('m'), std::string::npos) << "an SGR between the reset and the clear";
    EXPECT_FALSE(HasColourSgr(bytes.substr(clear)));
    // The screen: the header as it stood, below it nothing in a colour.
    const auto after = tmux.Capture();
    for (int r = 0; r < 4; ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
    const auto escaped = EscapedRows(tmux);
    for (size_t r = 4; r < escaped.size(); ++r)
      EXPECT_FALSE(HasColourSgr(escaped[r])) << "row " << r + 1 << ": " << escaped[r];
    if (c.Status == 0) {
      EXPECT_EQ(Trim(after[4]), "hatch.tvn: converted, 2 records, old file kept as hatch.bak");
    }
    for (size_t r = 4 + static_cast<size_t>(c.Written); c.Written >= 0 && r < after.size(); ++r)
      EXPECT_EQ(Trim(after[r]), "") << "row " << r + 1 << "\n" << TmuxSession::Join(after);
  }
}

}  // namespace
