// The transcript of piped interactive runs, whole: one answer file per case
// (each menu item, Esc at the welcome box, a file already updated, a file
// not found) against the expected transcript in tests/driver/transcripts/.
// After the answers the input ends, so every further key is Esc: the box
// closes, the menu is left, the closing instructions (after a conversion)
// close, and the run ends.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "driver_support.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;
using tmuxtest::Output;
using tmuxtest::Quote;
using tmuxtest::ReadText;
using tmuxtest::Shell;

struct AnswerCase {
  const char* Name;     // the expected transcript: transcripts/<Name>.txt
  const char* Prepare;  // shell commands run in the work directory first
  const char* Answers;  // printf format of the keys
};

// Down is the terminal's "ESC [ B"; Esc alone at the end of the input is Esc.
const AnswerCase kCases[] = {
    {"menu_magicfile", "", "Y\\r"},
    {"menu_hatch", "", "Y\\033[B\\r"},
    {"menu_file_manager", "", "Y\\033[B\\033[B\\r"},
    {"menu_groups", "", "Y\\033[B\\033[B\\033[B\\r"},
    {"menu_nodes", "", "Y\\033[B\\033[B\\033[B\\033[B\\r"},
    {"esc_at_welcome", "", "\\033"},
    // Converted by a run before: the second run finds it updated.
    {"already_updated", "printf 'Y\\r' | TOLVEN=cfg/ \"$TOLUPD\" >/dev/null", "Y\\r"},
    {"not_found", "rm cfg/MGICFILE.TVN", "Y\\r"},
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.Name;
}

class TranscriptOfAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(TranscriptOfAnswers, IsTheWholeExpectedTranscript) {
  const AnswerCase& c = GetParam();
  TempDir work;
  ASSERT_EQ(
      Shell(std::string(TOLUPD_MKSAMPLE) + " " + Quote((work / "cfg").string()) + " >/dev/null")
          .Status,
      0);
  const std::string env = "cd " + Quote(work.Path().string()) +
                          " && export LANG=C.UTF-8 TOLUPD=" + Quote(TOLUPD_BINARY) + " && ";
  if (*c.Prepare != '\0') {
    ASSERT_EQ(Shell(env + c.Prepare).Status, 0) << c.Prepare;
  }
  // `timeout` ends the program when it hangs (the test then fails on the
  // status and the transcript).
  const Output o = Shell(env + "printf '" + c.Answers +
                         "' | TOLVEN=cfg/ timeout -k 5 60 \"$TOLUPD\" > transcript.txt; echo $?");
  EXPECT_EQ(o.Text, "0\n");
  const std::string expected = ReadText(fs::path(TOLUPD_SOURCE_DIR) / "tests/driver/transcripts" /
                                        (std::string(c.Name) + ".txt"));
  ASSERT_FALSE(expected.empty()) << "no expected transcript for " << c.Name;
  EXPECT_EQ(ReadText(work / "transcript.txt"), expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, TranscriptOfAnswers, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                           return std::string(info.param.Name);
                         });

// The README's excerpt of the interactive transcript is a piece of the
// expected one, line for line.
TEST(TranscriptOfAnswers, ReadmeExcerptIsPartOfTheExpectedTranscript) {
  std::istringstream readme(ReadText(fs::path(TOLUPD_SOURCE_DIR) / "README.md"));
  std::string excerpt, line;
  bool in = false;
  while (std::getline(readme, line)) {
    const bool indented = line.rfind("    ", 0) == 0;
    if (indented && line == "    Converting MGICFILE.TVN, please wait") in = true;
    if (!indented) {
      if (in) break;
      excerpt.clear();
      continue;
    }
    excerpt += line.substr(4) + "\n";
  }
  ASSERT_TRUE(in) << "the README shows no interactive transcript";
  const std::string expected =
      ReadText(fs::path(TOLUPD_SOURCE_DIR) / "tests/driver/transcripts/menu_magicfile.txt");
  EXPECT_NE(expected.find("\n" + excerpt), std::string::npos) << excerpt;
}

}  // namespace
