// The main sequence on the in-memory console: the command line, TOLVEN,
// the screen header at two sizes, the end of the run, and the helpers.
#include <stdlib.h>

#include <optional>

#include <gtest/gtest.h>

#include "base/strutil.h"
#include "platform/system.h"

#include "base/keys.h"
#include "diag/log.h"
#include "driver/mainseq.h"
#include "driver/state.h"
#include "driver_support.h"
#include "tui/settings.h"

namespace {

using namespace drivertest;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Sets or removes TOLVEN for one test and puts the old value back.
class ScopedTolven {
 public:
  explicit ScopedTolven(const char* value) {
    if (const char* old = ::getenv("TOLVEN")) old_ = old;
    if (value)
      ::setenv("TOLVEN", value, 1);
    else
      ::unsetenv("TOLVEN");
  }
  ~ScopedTolven() {
    if (old_)
      ::setenv("TOLVEN", old_->c_str(), 1);
    else
      ::unsetenv("TOLVEN");
  }

 private:
  std::optional<std::string> old_;
};

int RunMain(std::vector<std::string> params) {
  return driver::MainSequence(params, driver::MainOptions{false});
}

TEST(MainSequence, ForceInCapitalsOnlySelectsBatchMode) {
  struct Case {
    std::vector<std::string> Params;
    bool Batch;
  };
  const Case cases[] = {
      {{"/FORCE", "cfg/"}, true}, {{"/force", "cfg/"}, false}, {{"/Force"}, false}, {{}, false},
      {{"x", "/FORCE"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Params.empty() ? "(none)" : c.Params[0]);
    tui::ScopedSettings keep;
    platform::MemoryDevice& dev = FreshConsole();
    ScopedTolven tolven(nullptr);
    EXPECT_EQ(RunMain(c.Params), 0);
    EXPECT_EQ(driver::State().BatchMode, c.Batch);
    const auto boxes = BoxesShown(dev);
    ASSERT_EQ(boxes.size(), 1u);
    // The welcome box: two lines in batch mode, four interactively.
    EXPECT_EQ(boxes[0].Lines.size(), c.Batch ? 2u : 4u);
    EXPECT_EQ(driver::State().ConfigDir, c.Batch ? "cfg/" : "");
  }
}

TEST(MainSequence, SfiInAnyCaseAsParameterOne) {
  struct Case {
    std::vector<std::string> Params;
    bool On;
  };
  const Case cases[] = {
      {{"-SFI"}, true},
      {{"-sfi"}, true},
      {{"-sFi"}, true},
      {{"x", "-SFI"}, false},
      {{"/FORCE", "-SFI"}, false},
      {{"-SFIX"}, false},
      {{"SFI"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Params.empty() ? "(none)" : c.Params[0]);
    tui::ScopedSettings keep;
    FreshConsole();
    RunMain(c.Params);
    EXPECT_EQ(tui::CursorFollowOutput(), c.On);
  }
}

// TOLVEN with a trailing separator, the one the value uses (its last), else
// the system's own: as given where names differ by case (cfg/ and CFG/ are
// two directories), in capitals where they do not. A value that does not
// fit ConfigDir is refused before anything is drawn.
TEST(MainSequence, ConfigDirFromTolven) {
  const bool caseless = platform::NamesIgnoreCase();
  const std::string own(1, caseless ? '\\' : '/');
  struct Case {
    std::optional<std::string> Value;
    std::string ConfigDir;  // as given; "" = refused when Refused is set
    bool Refused = false;
  };
  const Case cases[] = {
      {"c:\\cfg\\upd", "c:\\cfg\\upd\\"},
      {"C:\\CFG\\", "C:\\CFG\\"},
      {"/srv/tolven/cfg/", "/srv/tolven/cfg/"},
      {"/srv/tolven/cfg", "/srv/tolven/cfg/"},
      {"c:\\srv/tolven\\cfg", "c:\\srv/tolven\\cfg\\"},
      {"c:\\srv\\tolven/cfg", "c:\\srv\\tolven/cfg/"},
      {"cfg", "cfg" + own},
      {"C:cfg", "C:cfg" + own},
      {"", ""},
      {std::nullopt, ""},
      {std::string(254, 'd'), std::string(254, 'd') + own},
      {std::string(255, 'd'), "", true},
      {std::string(254, 'd') + "/", std::string(254, 'd') + "/"},
      {std::string(300, 'd') + "/", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value ? c.Value->substr(0, 40) : "(unset)");
    tui::ScopedSettings keep;
    platform::MemoryDevice& dev = FreshConsole();
    ScopedTolven tolven(c.Value ? c.Value->c_str() : nullptr);
    const int code = RunMain({});
    if (c.Refused) {
      EXPECT_EQ(code, driver::kConfigDirTooLong);
      EXPECT_EQ(dev.keyWaits, 0);
      continue;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(driver::State().ConfigDir, caseless ? platform::UpperText(c.ConfigDir) : c.ConfigDir);
  }
}

// Parameter 2 as given; a directory that exists gets its separator; a name
// too long for ConfigDir is refused (cut, it would name another directory).
TEST(MainSequence, BatchConfigDirIsParameterTwo) {
  const TempDir dir;
  const std::string existing = dir.Path().string();
  // The separator added is the one the name uses (a backslash where it uses
  // only those, as a Windows path does).
  const std::string sep =
      existing.find('/') == std::string::npos && existing.find('\\') != std::string::npos ? "\\"
                                                                                          : "/";
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"/FORCE", "c:\\cfg"}, "c:\\cfg"},
      {{"/FORCE"}, ""},
      {{"/FORCE", existing}, existing + sep},
      {{"/FORCE", existing + "/"}, existing + "/"},
      {{"/FORCE", existing + "/pre"}, existing + "/pre"},
      {{"/FORCE", std::string(255, 'd')}, std::string(255, 'd')},
      {{"/FORCE", std::string(300, 'd')}, std::nullopt},
  };
  for (const auto& [params, want] : cases) {
    SCOPED_TRACE(params.back().substr(0, 60));
    tui::ScopedSettings keep;
    platform::MemoryDevice& dev = FreshConsole();
    ScopedTolven tolven("/elsewhere/");
    const int code = RunMain(params);
    if (!want) {
      EXPECT_EQ(code, driver::kConfigDirTooLong);
      EXPECT_EQ(dev.keyWaits, 0);
      continue;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(driver::State().ConfigDir, *want);
  }
}

// The interactive screen at the welcome question: shade everywhere, the
// header across the whole width, the double line on row H - 1.
void CheckFrame(int w, int h) {
  tui::ScopedSettings keep;
  platform::MemoryDevice& dev = FreshConsole(w, h);
  ScopedTolven tolven(nullptr);
  RunMain({});
  ASSERT_GE(dev.waits.size(), 1u);
  const Screen s = Waits(dev)[0];
  EXPECT_EQ(s.Text(1), "╒" + Repeat("═", w - 2) + "╕");
  const std::string line1 = "  UPDATE TOLVEN version 4.33 to version 6.01";
  EXPECT_EQ(s.Text(2), "│" + line1 + Repeat(" ", w - 2 - static_cast<int>(line1.size())) + "│");
  const std::string line2 = "  Part of TOLVEN. (C) The TOLVEN authors, all rights reserved.";
  EXPECT_EQ(s.Text(3), "│" + line2 + Repeat(" ", w - 2 - static_cast<int>(line2.size())) + "│");
  EXPECT_EQ(s.Text(4), "╘" + Repeat("═", w - 2) + "╛");
  EXPECT_EQ(s.Text(h - 1), Repeat("═", w));
  EXPECT_EQ(s.Text(h), Repeat(" ", w));
  EXPECT_EQ(s.Text(5), Repeat("▒", w));
  EXPECT_EQ(s.Text(h - 2), Repeat("▒", w));
  // Attributes of a colour screen.
  EXPECT_EQ(s.Attr(1, 1), 0x71);
  EXPECT_EQ(s.Attr(1, 2), 0x71);
  EXPECT_EQ(s.Attr(4, 2), 0x70);
  EXPECT_EQ(s.Attr(1, h - 1), 0x01);
  EXPECT_EQ(s.Attr(w, h), 0x01);
  EXPECT_EQ(s.Attr(1, 5), 0x07);

  // At the end: rows 1 to 4 keep the header, rows 5 to H are blank in 0x07,
  // the cursor stands at column 1 of row 5.
  const Screen end = CurrentScreen();
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(end.Text(r), s.Text(r)) << "row " << r;
  for (int r = 5; r <= h; ++r) {
    EXPECT_EQ(end.Text(r), Repeat(" ", w)) << "row " << r;
    EXPECT_EQ(end.Attr(1, r), 0x07);
    EXPECT_EQ(end.Attr(w, r), 0x07);
  }
  EXPECT_EQ(platform::TheConsole().WhereX(), 1);
  EXPECT_EQ(platform::TheConsole().WhereY(), 5);
}

TEST(MainSequence, HeaderAt80x25) {
  CheckFrame(80, 25);
}
TEST(MainSequence, HeaderAt120x30) {
  CheckFrame(120, 30);
}

// Batch mode draws no frame: the screen stays blank under the box.
TEST(MainSequence, BatchModeDrawsNoHeader) {
  tui::ScopedSettings keep;
  platform::MemoryDevice& dev = FreshConsole();
  RunMain({"/FORCE", "nowhere/"});
  const Screen s = Waits(dev)[0];
  EXPECT_EQ(s.Text(1), Repeat(" ", 80));
  EXPECT_EQ(s.Text(24), Repeat(" ", 80));
}

// The colour scheme on a monochrome console.
TEST(MainSequence, MonochromeScheme) {
  tui::ScopedSettings keep;
  platform::UseMemoryConsole(80, 25, true).recordWaits = true;
  tui::InitToolkit();
  driver::ResetState();
  RunMain({});
  const platform::MemoryDevice& dev =
      static_cast<platform::MemoryDevice&>(platform::TheConsole().Device());
  const Screen s = Waits(dev)[0];
  EXPECT_EQ(s.Attr(1, 1), 0x70);
  EXPECT_EQ(s.Attr(1, 24), 0x07);
  const tui::ColorScheme& c = tui::Colors();
  EXPECT_EQ(c.Window[0], 0x0F);
  EXPECT_EQ(c.StatusHigh, 0x0F);
  EXPECT_EQ(c.BoxSelectedButton, 0x0F);
  EXPECT_EQ(c.BoxButton, 0x07);
}

TEST(MainSequence, ColourScheme) {
  tui::ScopedSettings keep;
  FreshConsole();
  RunMain({"/FORCE"});
  const tui::ColorScheme& c = tui::Colors();
  const uint8_t window[6] = {0x0B, 0x01, 0x1E, 0x71, 0x07, 0x03};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.Window[i], window[i]);
  EXPECT_EQ(c.Status, 0x07);
  EXPECT_EQ(c.StatusHigh, 0x0E);
  EXPECT_EQ(c.Box, 0x70);
  EXPECT_EQ(c.BoxSelectedButton, 0x1E);
  EXPECT_EQ(c.BoxButton, 0x10);
  EXPECT_EQ(c.BoxText, 0x70);
  EXPECT_EQ(c.Input, 0x21);
  EXPECT_EQ(c.InputDone, 0x03);
}

TEST(FitDir, CutsAndEndsWithABackslash) {
  const std::string d79(79, 'a');
  const std::string d78(78, 'a');
  struct Case {
    std::string In;
    std::string Out;
  };
  const Case cases[] = {
      {"", ""},
      {"C:\\TOLVEN", "C:\\TOLVEN\\"},
      {"C:\\TOLVEN\\", "C:\\TOLVEN\\"},
      {"/srv/tolven/", "/srv/tolven/"},
      {"/srv/tolven", "/srv/tolven\\"},
      {d78, d78 + "\\"},
      // Full and without its separator: the last character gives way.
      {d79, d78 + "\\"},
      {d79 + "bbb", d78 + "\\"},
      {d78 + "\\", d78 + "\\"},
      {d78 + "\\xyz", d78 + "\\"},
  };
  for (const Case& c : cases) {
    const std::string got = driver::FitDir(c.In, 79);
    EXPECT_EQ(got, c.Out) << c.In;
    EXPECT_LE(got.size(), 79u);
  }
}

TEST(ProgramDir, UpToTheLastSeparator) {
  EXPECT_EQ(driver::ProgramDir("C:\\TOL\\TOLUPD.EXE"), "C:\\TOL\\");
  EXPECT_EQ(driver::ProgramDir("/usr/bin/tolupd"), "/usr/bin/");
  EXPECT_EQ(driver::ProgramDir("C:TOLUPD.EXE"), "C:");
  EXPECT_EQ(driver::ProgramDir("tolupd"), "");
}

// SetupDir: the current directory when it holds setup.tvn (in any case),
// else TOLVEN.
TEST(SetupDir, CurrentDirectoryFirstThenTolven) {
  TempDir dir;
  const fs::path old = fs::current_path();
  fs::current_path(dir.Path());
  {
    ScopedTolven tolven("/some/where");
    EXPECT_EQ(driver::LocateSetupDir(), "/some/where\\");
    WriteBytes(dir / "SETUP.TVN", {});
    EXPECT_EQ(driver::LocateSetupDir(), dir.Path().string() + "\\");
  }
  fs::current_path(old);
}

TEST(SetupDir, MainSequenceSetsIt) {
  tui::ScopedSettings keep;
  FreshConsole();
  ScopedTolven tolven("/some/where/");
  TempDir dir;
  const fs::path old = fs::current_path();
  fs::current_path(dir.Path());
  RunMain({"/FORCE"});
  fs::current_path(old);
  EXPECT_EQ(diag::SetupDir(), "/some/where/");
}

TEST(InformationText, HelpAndVersion) {
  const auto help = driver::InformationText(std::vector<std::string>{"--help"});
  ASSERT_TRUE(help.has_value());
  EXPECT_NE(help->find("/FORCE DIR"), std::string::npos);
  const auto version = driver::InformationText(std::vector<std::string>{"--version"});
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->rfind("tolupd 6.01 (build " TOLUPD_VERSION, 0), 0u);
  EXPECT_FALSE(driver::InformationText(std::vector<std::string>{"x", "--help"}).has_value());
  EXPECT_FALSE(driver::InformationText(std::vector<std::string>{"--HELP"}).has_value());
  EXPECT_FALSE(driver::InformationText(std::vector<std::string>{}).has_value());
}

}  // namespace
