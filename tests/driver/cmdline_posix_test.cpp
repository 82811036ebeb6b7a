// The command line through the built program: a table of command lines
// against standard output, standard error and the exit status, the same
// options to a full and to a closed standard output, and the parser's
// reading of each option on its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/options.h"
#include "driver_support.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;
using tmuxtest::Quote;
using tmuxtest::Shell;

struct Ran {
  int Status;
  std::string Out, Err;
};

// Runs the program with `args` (shell words) in `dir`, keys from /dev/null.
Ran RunTolupd(const fs::path& dir, const std::string& args, const std::string& env = "") {
  // Both files lie in the directory the program runs in and exist while it runs. They are removed
  // before returning, so one run cannot leave its output to the next.
  const std::string out = (dir / ".out").string();
  const std::string err = (dir / ".err").string();
  // The output of the program goes to the two files, so the text of the shell holds only what echo
  // prints, the exit status. `args` is not quoted: the shell splits it into words, and a case that
  // needs a word kept whole quotes it itself. `env` is an assignment such as TOLVEN=cfg and
  // applies to this one command.
  const auto o =
      Shell("cd " + Quote(dir.string()) + " && " + env + " " + Quote(TOLUPD_BINARY) + " " + args +
            " </dev/null >" + Quote(out) + " 2>" + Quote(err) + "; echo $?");
  Ran r{std::stoi(o.Text), {}, {}};
  const Bytes a = ReadBytes(out), b = ReadBytes(err);
  r.Out.assign(a.begin(), a.end());
  r.Err.assign(b.begin(), b.end());
  fs::remove(out);
  fs::remove(err);
  return r;
}

constexpr const char* kTry = "Try 'tolupd --help'.\n";

// What standard output must hold: exactly, or beginning with a text.
struct OutIs {
  // Usage text, dumps and version lines are compared by their beginning, so that their wording can
  // grow without touching the table. Standard error is always compared in full.
  std::string Text;
  bool Prefix = false;
};
OutIs Exactly(std::string t) {
  return {std::move(t), false};
}
OutIs StartsWith(std::string t) {
  return {std::move(t), true};
}

struct LineCase {
  std::string Args;
  OutIs Out;
  std::string Err;
  int Status;
};

TEST(CommandLine, TableOfCommandLines) {
  TempDir work;
  fs::create_directory(work / "cfg");
  WriteBytes(work / "cfg" / "hatch.tvn", Bytes(214, 0));
  fs::create_directory(work / "empty");
  fs::create_directory(work / "--x");
  WriteBytes(work / "--x" / "hatch.tvn", Bytes(242, 0));
  WriteBytes(work / "plain", Bytes(3, 0));
  WriteBytes(work / "nodefile.tvn", Bytes(388, 0));  // in the current directory
  const std::string hatchLine =
      "cfg/hatch.tvn: would be converted: 1 record, 214 bytes to 242 bytes, backup cfg/hatch.bak\n";
  const std::string notFound =
      "cfg/MGICFILE.TVN: not found\ncfg/fareas.tvn: not found\ncfg/grpfile.tvn: not found\n"
      "cfg/nodefile.tvn: not found\n";
  const std::string dumpAbout =
      "tolupd: cfg/hatch.tvn: hatch.tvn, old layout (214-byte "
      "records), 1 record\n";
  const std::string emptyLines =
      "empty/hatch.tvn: not found\nempty/MGICFILE.TVN: not found\nempty/fareas.tvn: not found\n"
      "empty/grpfile.tvn: not found\nempty/nodefile.tvn: not found\n";
  const LineCase cases[] = {
      // Mistakes in the options are usage errors, never the program.
      {"--chek", Exactly(""), "tolupd: unknown option '--chek'\n" + std::string(kTry), 2},
      {"--help-me", Exactly(""), "tolupd: unknown option '--help-me'\n" + std::string(kTry), 2},
      {"--check=cfg/ --verbose", Exactly(""),
       "tolupd: unknown option '--verbose'\n" + std::string(kTry), 2},
      {"--HELP", Exactly(""), "tolupd: unknown option '--HELP'\n" + std::string(kTry), 2},
      {"--version=2", Exactly(""),
       "tolupd: option '--version' takes no value\n" + std::string(kTry), 2},
      {"--check cfg/ cfg/", Exactly(""),
       "tolupd: --check takes at most one directory; 'cfg/' is one too many\n"
       "Usage: tolupd --check [--json] [DIR]\n" +
           std::string(kTry),
       2},
      {"--check=cfg/ cfg/", Exactly(""),
       "tolupd: --check takes at most one directory; 'cfg/' is one too many\n"
       "Usage: tolupd --check [--json] [DIR]\n" +
           std::string(kTry),
       2},
      {"--check --dump cfg/hatch.tvn", Exactly(""),
       "tolupd: --check and --dump exclude each other\n" + std::string(kTry), 2},
      {"--check cfg/ --check", Exactly(""), "tolupd: --check is given twice\n" + std::string(kTry),
       2},
      {"--check --old cfg/", Exactly(""),
       "tolupd: --old goes only with --dump\nUsage: tolupd --dump [--old | --new] FILE\n" +
           std::string(kTry),
       2},
      {"--check --dry-run cfg/", Exactly(""),
       "tolupd: --dry-run goes only with --undo\nUsage: tolupd --undo [--dry-run] [--json] "
       "[DIR]\n" +
           std::string(kTry),
       2},
      {"--dry-run", Exactly(""), "tolupd: --dry-run goes only with --undo\n" + std::string(kTry),
       2},
      {"--undo cfg/ empty/", Exactly(""),
       "tolupd: --undo takes at most one directory; 'empty/' is one too many\n"
       "Usage: tolupd --undo [--dry-run] [--json] [DIR]\n" +
           std::string(kTry),
       2},
      {"--dump", Exactly(""),
       "tolupd: --dump takes one file\nUsage: tolupd --dump [--old | --new] FILE\n" +
           std::string(kTry),
       2},
      {"--dump cfg/hatch.tvn cfg/hatch.tvn", Exactly(""),
       "tolupd: --dump takes one file; 'cfg/hatch.tvn' is one too many\n"
       "Usage: tolupd --dump [--old | --new] FILE\n" +
           std::string(kTry),
       2},
      {"--undo --old cfg/", Exactly(""),
       "tolupd: --old goes only with --dump\nUsage: tolupd --dump [--old | --new] FILE\n" +
           std::string(kTry),
       2},
      {"--dump --old=x cfg/hatch.tvn", Exactly(""),
       "tolupd: option '--old' takes no value\n" + std::string(kTry), 2},
      {"--dump --old --new cfg/hatch.tvn", Exactly(""),
       "tolupd: --old and --new exclude each other\nUsage: tolupd --dump [--old | --new] FILE\n" +
           std::string(kTry),
       2},
      // An argument starting with "--" after an option is an option, never
      // a directory; "./--x" and one after "--" name it.
      {"--check --help", StartsWith("Usage: tolupd"), "", 0},
      {"--check --x", Exactly(""), "tolupd: unknown option '--x'\n" + std::string(kTry), 2},
      {"--check ./--x", StartsWith("./--x/hatch.tvn: "), "", 0},
      {"--check -- --x", StartsWith("--x/hatch.tvn: "), "", 0},
      {"--help --chek", StartsWith("Usage: tolupd"), "", 0},
      {"--chek --help", Exactly(""), "tolupd: unknown option '--chek'\n" + std::string(kTry), 2},
      {"-h", StartsWith("Usage: tolupd"), "", 0},
      {"--help", StartsWith("Usage: tolupd"), "", 0},
      {"--version", StartsWith("tolupd 6.01 (build "), "", 0},
      // Both forms of a value.
      {"--check cfg/", Exactly(hatchLine + notFound), "", 0},
      {"--check=cfg/", Exactly(hatchLine + notFound), "", 0},
      // An empty value is the current directory.
      {"--check=",
       Exactly("hatch.tvn: not found\nMGICFILE.TVN: not found\nfareas.tvn: not found\n"
               "grpfile.tvn: not found\nnodefile.tvn: would be converted: 1 record, "
               "388 bytes to 398 bytes, backup nodefile.bak\n"),
       "", 0},
      {"--check cfg", Exactly(hatchLine + notFound), "", 0},
      {"--dump cfg/hatch.tvn", StartsWith("1 "), dumpAbout, 0},
      {"--dump=cfg/hatch.tvn", StartsWith("1 "), dumpAbout, 0},
      {"--dump cfg/hatch.tvn --old", StartsWith("1 "), dumpAbout, 0},
      {"--old --dump cfg/hatch.tvn", StartsWith("1 "), dumpAbout, 0},
      {"--dump -- cfg/hatch.tvn", StartsWith("1 "), dumpAbout, 0},
      // The directory of --check: missing or not a directory is one line
      // and status 2; one that holds none of the five files, status 1.
      {"--check nowhere/", Exactly(""), "tolupd: nowhere/: no such directory\n", 2},
      {"--check=nowhere", Exactly(""), "tolupd: nowhere: no such directory\n", 2},
      {"--check plain", Exactly(""), "tolupd: plain: not a directory\n", 2},
      {"--check empty/", Exactly(emptyLines), "", 1},
      {"--check " + Quote(std::string(256, 'x')), Exactly(""),
       "tolupd: the directory given is longer than 255 characters; nothing was done\n", 2},
      {"--undo nowhere/", Exactly(""), "tolupd: nowhere/: no such directory\n", 2},
      {"--undo --dry-run plain", Exactly(""), "tolupd: plain: not a directory\n", 2},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.Args);
    const Ran r = RunTolupd(work.Path(), c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Err, c.Err);
    if (c.Out.Prefix)
      EXPECT_EQ(r.Out.rfind(c.Out.Text, 0), 0u) << r.Out;
    else
      EXPECT_EQ(r.Out, c.Out.Text);
    EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << "screen drawing";
  }
}

// Without DIR, --check and --undo take $TOLVEN as the interactive mode
// does, and refuse it alike when it names no directory.
TEST(CommandLine, DirectoryFromTolven) {
  TempDir work;
  fs::create_directory(work / "cfg");
  WriteBytes(work / "cfg" / "hatch.tvn", Bytes(214, 0));
  // TOLVEN is given without a separator, and the output still begins with "cfg/hatch.tvn".
  const Ran ok = RunTolupd(work.Path(), "--check", "TOLVEN=cfg");
  EXPECT_EQ(ok.Status, 0);
  EXPECT_EQ(ok.Out.rfind("cfg/hatch.tvn: would be converted", 0), 0u) << ok.Out;
  for (const char* mode : {"--check", "--undo"}) {
    // The message names "nowhere/", with the separator already added, and says that the value came
    // from TOLVEN, since the user did not type it. Nothing may appear on standard output.
    const Ran r = RunTolupd(work.Path(), mode, "TOLVEN=nowhere");
    EXPECT_EQ(r.Status, 2) << mode;
    EXPECT_EQ(r.Err, "tolupd: nowhere/ (from TOLVEN): no such directory\n") << mode;
    EXPECT_EQ(r.Out, "") << mode;
  }
}

// The original parameters keep their meaning: anything but a "--" option
// in parameter 1 runs the program (here piped, keys from /dev/null: the
// welcome question answered with Esc), further parameters ignored.
TEST(CommandLine, OriginalParametersRunTheProgram) {
  TempDir work;
  // Only parameter 1 decides. "--" in that place is not an option but starts the program, so the
  // "--check" behind it is ignored, as are "--help" and "--chek" after the other first words. "-H"
  // is not the help either; only "-h" in lower case is.
  const char* const lines[] = {"",
                               "--",
                               "-- --check",
                               "-SFI --chek",
                               "-sfi",
                               "x --help",
                               "/force --help",
                               "/FORCE --chek",
                               "/FORCE nowhere/ --help",
                               "-H",
                               "/?"};
  for (const char* args : lines) {
    SCOPED_TRACE(args);
    // An empty TOLVEN hides any value from the environment of the person running the tests.
    const Ran r = RunTolupd(work.Path(), args, "TOLVEN=");
    EXPECT_EQ(r.Status, 0);
    // The welcome question is the sign that the program itself ran and not one of the option
    // modes. End of input on /dev/null counts as Esc, so the run ends by itself with status 0.
    EXPECT_NE(r.Out.find("Do you want to update the TOLVEN version"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, "");
  }
}

// Output that cannot be written: one line with the system's reason on
// standard error and status 1, for a full device and a closed standard
// output alike.
TEST(CommandLine, WriteErrors) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir work;
  fs::create_directory(work / "cfg");
  WriteBytes(work / "cfg" / "hatch.tvn", Bytes(214, 0));
  const std::pair<const char*, const char*> to[] = {
      {">/dev/full", "No space left on device"},
      {">&-", "Bad file descriptor"},
  };
  for (const char* args :
       {"--help", "-h", "--version", "--check cfg/", "--check cfg/ --", "--dump cfg/hatch.tvn",
        "--check --json cfg/", "--convert cfg/", "--undo --json cfg/"}) {
    for (const auto& [redirect, why] : to) {
      SCOPED_TRACE(std::string(args) + " " + redirect);
      const auto o = Shell("cd " + Quote(work.Path().string()) + " && " + Quote(TOLUPD_BINARY) +
                           " " + args + " </dev/null " + redirect + " 2>err; echo $?");
      EXPECT_EQ(o.Text, "1\n");
      const Bytes err = ReadBytes(work / "err");
      const std::string text(err.begin(), err.end());
      // (--dump names the layout read first.)
      EXPECT_TRUE(text.ends_with("tolupd: write error: " + std::string(why) + "\n")) << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
                std::string(args).starts_with("--dump") ? 2 : 1)
          << text;
    }
  }
}

// The parser on its own: the mode and what it carries.
TEST(CommandLine, ParserReadsEachOption) {
  using driver::LayoutChoice;
  using driver::Mode;
  struct Case {
    std::vector<std::string> Params;
    Mode Kind;
    std::optional<std::string> Operand;
    LayoutChoice Layout = LayoutChoice::BySize;
    bool DryRun = false;
  };
  const Case cases[] = {
      {{}, Mode::Program, std::nullopt},
      {{"/FORCE", "--check"}, Mode::Program, std::nullopt},
      {{"--"}, Mode::Program, std::nullopt},
      {{"--check"}, Mode::Check, std::nullopt},
      {{"--check="}, Mode::Check, ""},
      {{"--check", "a=b"}, Mode::Check, "a=b"},
      {{"--check=a=b"}, Mode::Check, "a=b"},
      {{"--undo"}, Mode::Undo, std::nullopt},
      {{"--undo", "--dry-run", "cfg"}, Mode::Undo, "cfg", LayoutChoice::BySize, true},
      {{"--dry-run", "--undo=cfg"}, Mode::Undo, "cfg", LayoutChoice::BySize, true},
      {{"--undo", "--", "--dry-run"}, Mode::Undo, "--dry-run"},
      {{"--dump", "--new", "f"}, Mode::Dump, "f", LayoutChoice::New},
      {{"--dump", "--old", "--old", "f"}, Mode::Dump, "f", LayoutChoice::Old},
      {{"--dump", "-", "--old"}, Mode::Dump, "-", LayoutChoice::Old},
      {{"--dump", "--", "--old"}, Mode::Dump, "--old"},
      {{"--version", "--chek"}, Mode::Version, std::nullopt},
      {{"--undo", "-h"}, Mode::Help, std::nullopt},
      {{"--dump", "--", "-h"}, Mode::Dump, "-h"},
      {{"--dump=", "x"}, Mode::Usage, std::nullopt},
      {{"--dump", ""}, Mode::Usage, std::nullopt},
      {{"--old", "f"}, Mode::Usage, std::nullopt},
      {{"--undo", "--old", "d"}, Mode::Usage, std::nullopt},
      {{"--dump", "--old=x", "f"}, Mode::Usage, std::nullopt},
      {{"--help=x"}, Mode::Usage, std::nullopt},
      {{"--dry-run=yes", "--undo"}, Mode::Usage, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& p : c.Params) shown += "[" + p + "]";
    SCOPED_TRACE(shown);
    const driver::CommandLine line = driver::ParseCommandLine(c.Params);
    EXPECT_EQ(line.Kind, c.Kind) << line.Error;
    EXPECT_EQ(line.Operand, c.Operand);
    EXPECT_EQ(line.Layout, c.Layout);
    EXPECT_EQ(line.DryRun, c.DryRun);
    EXPECT_EQ(line.Error.empty(), c.Kind != Mode::Usage) << line.Error;
  }
}

}  // namespace
