// The program run with pipes: keys come from standard input and, once it
// ends, every key is Esc, so the run ends by itself; standard output gets a
// plain-text transcript without a single escape sequence.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

class PipedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tolupd-pipe-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(Sh(std::string("'") + TOLUPD_MKSAMPLE + "' '" + dir_.string() + "/' >/dev/null"), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The exit code of a shell command, bounded in time (a command that
  // does not end fails the test and is killed with all it started).
  static int Sh(const std::string& cmd) { return test_support::Shell(cmd).Status; }

  // Runs the program with `input` on stdin (from a file) and its
  // transcript to a file, inside `timeout` so a hang fails instead of
  // blocking; returns the exit code.
  int Run(const std::string& input, const std::string& args, const std::string& env = "") {
    std::ofstream(dir_ / "keys.in", std::ios::binary) << input;
    return Sh("cd '" + dir_.string() + "' && " + env + " timeout 60 '" + TOLUPD_BINARY + "' " +
              args + " < keys.in > transcript.out 2>/dev/null");
  }
  std::string Transcript() {
    std::ifstream in(dir_ / "transcript.out", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void ExpectPlainText(const std::string& t) {
    for (unsigned char c : t) ASSERT_TRUE(c == '\n' || c >= 0x20) << "byte " << int(c);
  }

  fs::path dir_;
};

TEST_F(PipedRun, BatchWithKeysEndsAndWritesPlainText) {
  EXPECT_EQ(Run("y\n\n\n\n\n\n\n", "/FORCE '" + dir_.string() + "/'"), 0);
  const std::string t = Transcript();
  EXPECT_FALSE(t.empty());
  ExpectPlainText(t);
  EXPECT_EQ(t.find(" \n"), std::string::npos);  // trailing blanks removed
}

TEST_F(PipedRun, EmptyInputIsEscForeverAndTheRunEnds) {
  EXPECT_EQ(Run("", "/FORCE '" + dir_.string() + "/'"), 0);
  ExpectPlainText(Transcript());
  EXPECT_EQ(Run("", "", "TOLVEN='" + dir_.string() + "/'"), 0);  // interactive
  ExpectPlainText(Transcript());
}

TEST_F(PipedRun, EscapeSequencesInTheInputAreKeysNotText) {
  // Welcome question: yes; menu: Down, then Esc at the end of input.
  EXPECT_EQ(Run("y\x1b[B\x1b", "", "TOLVEN='" + dir_.string() + "/'"), 0);
  ExpectPlainText(Transcript());
}

}  // namespace
#endif
