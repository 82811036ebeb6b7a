// The operator's options through the built program: exit codes, usage
// errors, no screen drawing, the dry run leaving a directory as it was, and
// the dump diff of a batch-converted sample showing only the fields the
// conversion does not carry.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <sstream>

#include "driver/dump.h"
#include "driver_support.h"
#include "formats/catalog.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;
using tmuxtest::Output;
using tmuxtest::Quote;
using tmuxtest::Shell;

Output RunTolupd(const std::string& args, const std::string& env = "") {
  return Shell(env + Quote(TOLUPD_BINARY) + " " + args + " </dev/null 2>/dev/null");
}

// Standard error of a run, for the messages.
std::string ErrorOf(const std::string& args) {
  return Shell(Quote(TOLUPD_BINARY) + " " + args + " </dev/null 2>&1 >/dev/null").Text;
}

TEST(Operator, ExitCodesAndUsage) {
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", Bytes(428, 0));
  WriteBytes(dir / "nodefile.tvn", Bytes(389, 0));
  WriteBytes(dir / "grpfile.tvn", Bytes(2561, 0));
  const std::string d = Quote(dir.ConfigDir());
  struct Case {
    std::string Args;
    int Status;
  };
  const Case cases[] = {
      {"--check " + Quote((dir / "nowhere/").string()), 2},
      {"--check " + d, 1},  // nodefile.tvn is corrupt
      {"--check " + d + " extra", 2},
      {"--check " + Quote(std::string(256, 'x')), 2},
      {"--dump " + Quote((dir / "hatch.tvn").string()), 0},
      {"--dump --old " + Quote((dir / "hatch.tvn").string()), 0},
      {"--dump --new " + Quote((dir / "hatch.tvn").string()), 1},
      {"--dump " + Quote((dir / "nodefile.tvn").string()), 1},
      {"--dump " + Quote((dir / "grpfile.tvn").string()) + " --old", 0},
      {"--dump", 2},
      {"--dump a b", 2},
      {"--dump --old --new " + Quote((dir / "hatch.tvn").string()), 2},
      {"--dump --wide " + Quote((dir / "hatch.tvn").string()), 2},
      {"--dump -- " + Quote((dir / "hatch.tvn").string()), 0},
  };
  for (const Case& c : cases) {
    const Output o = RunTolupd(c.Args);
    EXPECT_EQ(o.Status, c.Status) << c.Args;
    EXPECT_EQ(o.Text.find('\x1b'), std::string::npos) << "screen drawing in " << c.Args;
  }
  EXPECT_NE(ErrorOf("--dump").find("Usage: tolupd --dump [--old | --new] FILE"), std::string::npos);
  EXPECT_NE(ErrorOf("--check a b").find("Usage: tolupd --check [--json] [DIR]"), std::string::npos);
  EXPECT_NE(ErrorOf("--dump " + Quote((dir / "nodefile.tvn").string()))
                .find("389 bytes is not a multiple of"),
            std::string::npos);
  const Output help = RunTolupd("--help");
  EXPECT_NE(help.Text.find("--check [DIR]"), std::string::npos) << help.Text;
  EXPECT_NE(help.Text.find("--dump [--old | --new] FILE"), std::string::npos) << help.Text;
}

// Without DIR the dry run looks where the interactive mode would: $TOLVEN
// as given (names differ by case here) with the separator it uses.
TEST(Operator, CheckWithoutDirUsesTolven) {
  TempDir dir;
  const fs::path cfg = dir / "cfg";
  fs::create_directory(cfg);
  WriteBytes(cfg / "hatch.tvn", Bytes(214, 0));
  const Output o = RunTolupd("--check", "TOLVEN=" + Quote(cfg.string()) + " ");
  EXPECT_EQ(o.Status, 0);
  EXPECT_EQ(o.Text.rfind(cfg.string() + "/hatch.tvn: would be converted: 1 record", 0), 0u)
      << o.Text;
  EXPECT_EQ(RunTolupd("--check", "TOLVEN=" + std::string(300, 'x') + " ").Status, 2);
}

// Bytes and both times of every entry, and the directory's own time.
std::string StateText(const fs::path& dir) {
  return Shell("cd " + Quote(dir.string()) + " && stat -c '%n %s %y %z' . * && cat * | md5sum")
      .Text;
}

TEST(Operator, CheckLeavesTheSampleAsItWas) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  ASSERT_EQ(Shell(Quote(TOLUPD_MKSAMPLE) + " " + Quote(cfg.string()) + " >/dev/null").Status, 0);
  WriteBytes(cfg / "hatch.bak", Bytes(3, 0));
  const std::string before = StateText(cfg);
  const Output o = RunTolupd("--check " + Quote(cfg.string() + "/"));
  EXPECT_EQ(o.Status, 0);
  EXPECT_NE(
      o.Text.find("hatch.tvn: would be converted: 2 records, 428 bytes to 484 bytes, backup " +
                  cfg.string() + "/hatch.ba1\n"),
      std::string::npos)
      << o.Text;
  EXPECT_EQ(StateText(cfg), before);
}

// The operator's comparison after a piped batch run: diff of the dumps of
// each backup and its new file. Every line that differs belongs to a field
// the conversion does not carry (dropped, added or reset).
TEST(Operator, DumpDiffAfterBatchRunShowsOnlyUncarriedFields) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  ASSERT_EQ(Shell(Quote(TOLUPD_MKSAMPLE) + " " + Quote(cfg.string()) + " >/dev/null").Status, 0);
  const Output batch =
      Shell("cd " + Quote(work.Path().string()) + " && printf 'y\\n\\n\\n\\n\\n\\n\\n' | " +
            Quote(TOLUPD_BINARY) + " /FORCE cfg/ >/dev/null 2>&1; echo $?");
  ASSERT_EQ(batch.Text, "0\n");
  for (const driver::FileConversion* c : driver::FileConversions()) {
    const std::string backup = (cfg / std::string(c->BackupName)).string();
    const std::string now = (cfg / std::string(c->SearchName)).string();
    ASSERT_TRUE(fs::exists(backup)) << backup;
    const std::string dumps =
        Quote((work / "old.dump").string()) + " " + Quote((work / "new.dump").string());
    const Output diff =
        Shell(Quote(TOLUPD_BINARY) + " --dump " + Quote(backup) + " 2>/dev/null > " +
              Quote((work / "old.dump").string()) + " && " + Quote(TOLUPD_BINARY) + " --dump " +
              Quote(now) + " 2>/dev/null > " + Quote((work / "new.dump").string()) + " && diff " +
              dumps + " | grep '^[<>]'");
    ASSERT_FALSE(diff.Text.empty()) << "the sample's dropped stretches hold leftovers";
    const formats::Layout& layout = *driver::FormatFromName(c->SearchName)->layout;
    std::istringstream in(diff.Text);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line.substr(2));
      std::string record, field;
      words >> record >> field;
      bool uncarried = false;
      for (const formats::Field& f : layout.fields)
        if (field == f.name) uncarried = f.kind == formats::FieldKind::Zero;
      EXPECT_TRUE(uncarried) << c->SearchName << ": " << line;
    }
  }
}

}  // namespace
