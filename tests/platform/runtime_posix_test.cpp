// The process-end sequence, in forked children: exit codes, the exit
// procedure slot, Halt inside an exit procedure, the report of an unhandled
// failure and the error address of a fatal run-time error.
#include "platform/runtime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/files_support.h"
#include "platform/io_result.h"

namespace {

using files_test::RunInChild;

std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

void Say(const char* text) {
  [[maybe_unused]] auto n = ::write(2, text, std::char_traits<char>::length(text));
}

std::string TestErrorText(uint16_t n) {
  switch (n) {
    case 101:
      return "Disk write error";
    case 203:
      return "Heap overflow error";
    default:
      return "Unknown runtime error #" + std::to_string(n);
  }
}

char** NoArgs() {
  static char name[] = "tolupd";
  static char* argv[] = {name, nullptr};
  return argv;
}

// Runs `body` through RunProgram in a child, with an exit procedure that
// writes "[exit N]" with the exit code it sees.
files_test::ChildResult RunBody(int (*body)(int, char**), bool withText = true) {
  static bool text;
  text = withText;
  static int (*theBody)(int, char**);
  theBody = body;
  return RunInChild([] {
    if (text) platform::SetErrorTextSource(TestErrorText);
    platform::SetExitProc([] {
      const std::string s = "[exit " + std::to_string(platform::ExitCode()) + "]";
      Say(s.c_str());
    });
    platform::RunProgram(theBody, 1, NoArgs());
  });
}

struct BodyCase {
  const char* name;
  int (*body)(int, char**);
  bool withText;
  int exitCode;
  const char* err;
};

TEST(RunProgramTest, EndsAndReports) {
  const BodyCase cases[] = {
      {"normal end", [](int, char**) { return 0; }, true, 0, "[exit 0]"},
      {"returned code", [](int, char**) { return 5; }, true, 5, "[exit 5]"},
      {"explicit halt", [](int, char**) -> int { platform::Halt(7); }, true, 7, "[exit 7]"},
      {"I/O failure", [](int, char**) -> int { throw platform::IoFailure(101, "cfg/hatch.tvn"); },
       true, 217, "tolupd: I/O error 101 (Disk write error) on file \"cfg/hatch.tvn\"\n[exit 217]"},
      {"I/O failure, no text source",
       [](int, char**) -> int { throw platform::IoFailure(101, "cfg/hatch.tvn"); }, false, 217,
       "tolupd: I/O error 101 on file \"cfg/hatch.tvn\"\n[exit 217]"},
      {"I/O check",
       [](int, char**) -> int {
         platform::SetIoResult(2, "hatch.tvn");
         platform::IoCheck();
         return 0;
       },
       true, 217,
       "tolupd: I/O error 2 (Unknown runtime error #2) on file \"hatch.tvn\"\n[exit 217]"},
      {"heap", [](int, char**) -> int { throw std::bad_alloc(); }, true, 217,
       "tolupd: Run-time error 203 (Heap overflow error)\n[exit 217]"},
      {"run failure", [](int, char**) -> int { throw platform::RunFailure(5, "cannot return"); },
       true, 217, "tolupd: Run-time error 5 (Unknown runtime error #5): cannot return\n[exit 217]"},
      {"other exception", [](int, char**) -> int { throw std::logic_error("oops"); }, false, 217,
       "tolupd: Unhandled exception 217: oops\n[exit 217]"},
      {"not an exception", [](int, char**) -> int { throw 42; }, false, 217,
       "tolupd: Unhandled exception 217\n[exit 217]"},
  };
  for (const BodyCase& c : cases) {
    const auto r = RunBody(c.body, c.withText);
    EXPECT_TRUE(r.exited) << c.name;
    EXPECT_EQ(r.status, c.exitCode) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(HaltTest, EachProcedureRunsOnceUntilTheSlotStaysEmpty) {
  const auto r = RunInChild([] {
    platform::SetExitProc([] {
      Say("A");
      platform::SetExitProc([] { Say("B"); });  // the previous procedure put back
    });
    platform::Halt(3);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "AB");
}

TEST(HaltTest, HaltInsideExitProcedureEndsItAndGoesOn) {
  // As the error handler does after a fatal error: its own end with 254
  // finds the slot empty.
  auto r = RunInChild([] {
    platform::SetExitProc([] {
      Say("H");
      platform::Halt(254);
      Say("never");
    });
    platform::Halt(0);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 254);
  EXPECT_EQ(r.err, "H");
  // A procedure that fills the slot before its Halt: the sequence goes on.
  r = RunInChild([] {
    platform::SetExitProc([] {
      platform::SetExitProc([] {
        const std::string s = "second sees " + std::to_string(platform::ExitCode());
        Say(s.c_str());
      });
      platform::Halt(9);
    });
    platform::Halt(1);
  });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.err, "second sees 9");
}

// The source position a fatal error is raised at.
constexpr std::source_location kWhere = std::source_location::current();

TEST(RunErrorTest, RecordsStableAddressAndHalts) {
  auto run = [] {
    return RunInChild([] {
      platform::SetExitProc([] {
        const std::string s = Hex(platform::ErrorAddress(), 8);
        Say(s.c_str());
      });
      platform::RunError(103, kWhere);
    });
  };
  const auto first = run();
  const auto second = run();
  EXPECT_TRUE(first.exited);
  EXPECT_EQ(first.status, 103);
  ASSERT_EQ(first.err.size(), 8u);
  EXPECT_NE(first.err, "00000000");
  EXPECT_EQ(first.err, second.err);
  EXPECT_EQ(first.err.substr(4), Hex(kWhere.line(), 4));  // the low half is the line
  // No error address without a fatal run-time error.
  const auto normal = RunInChild([] {
    platform::SetExitProc([] { Say(Hex(platform::ErrorAddress(), 8).c_str()); });
    platform::Halt(0);
  });
  EXPECT_EQ(normal.err, "00000000");
}

TEST(DescribeFailureTest, Forms) {
  platform::SetErrorTextSource(TestErrorText);
  EXPECT_EQ(platform::DescribeFailure(101, "I/O error", "cfg/hatch.tvn"),
            "tolupd: I/O error 101 (Disk write error) on file \"cfg/hatch.tvn\"");
  EXPECT_EQ(platform::DescribeFailure(203, "", ""),
            "tolupd: Run-time error 203 (Heap overflow error)");
  platform::SetErrorTextSource(nullptr);
  EXPECT_EQ(platform::DescribeFailure(5, "Run-time error", "", "detail"),
            "tolupd: Run-time error 5: detail");
  // Names in the file and the detail never bring a control byte along.
  EXPECT_EQ(platform::DescribeFailure(101, "I/O error", "c\x1b]0;t\x07/hatch.tvn",
                                      "c\x1b]0;t\x07/hatch.tvn\nFAKE was left as it was"),
            "tolupd: I/O error 101 on file \"c\\x1B]0;t\\x07/hatch.tvn\": "
            "c\\x1B]0;t\\x07/hatch.tvn\\x0AFAKE was left as it was");
}

}  // namespace
