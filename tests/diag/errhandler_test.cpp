// The run-time error handler: the error-text table, the report lines on the
// console, and whole processes (a child program) ending in every way the
// handler distinguishes.
#include "diag/errhandler.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "diag/log.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The table.

TEST(RunErrorText, TableAndUnknownNumbers) {
  struct Case {
    uint16_t n;
    const char* text;
  };
  const Case cases[] = {
      {0, ""},
      {1, "Invalid DOS functioncode"},
      {2, "File not found"},
      {3, "Path not found"},
      {5, "File access denied"},
      {7, "Unknown runtime error #7"},
      {18, "No more files"},
      {100, "Disk read error"},
      {103, "File not open"},
      {106, "Invalid numeric format"},
      {107, "Unknown runtime error #107"},
      {150, "Disk is write-protected"},
      {162, "Hardware failure"},
      {200, "Division by zero"},
      {214, "Collection overflow error"},
      {215, "Unknown runtime error #215"},
      {217, "Unknown runtime error #217"},
      {226, "Unknown runtime error #226"},
      // The whole number, not its first three digits.
      {1234, "Unknown runtime error #1234"},
      {65535, "Unknown runtime error #65535"},
  };
  // Numbers without an entry, such as 7 or 215, get a text that names the number, while 0 gives an
  // empty string.
  for (const Case& c : cases) EXPECT_EQ(diag::RunErrorText(c.n), c.text) << c.n;
}

TEST(RunErrorText, EveryNumberHasAText) {
  int known = 0;
  // The counter is wider than the 16-bit error number on purpose: a uint16_t would wrap from 65535
  // to 0 and the loop would never end. It starts at 1 because 0 has an empty text.
  for (uint32_t n = 1; n <= 0xFFFF; ++n) {
    const std::string t = diag::RunErrorText(static_cast<uint16_t>(n));
    ASSERT_FALSE(t.empty()) << n;
    // A search from the end that may only match at position 0 tests for a prefix, so only the
    // texts that come from the table are counted.
    if (t.rfind("Unknown runtime error #", 0) != 0) ++known;
  }
  EXPECT_EQ(known, 49);  // the entries of the table
}

TEST(ErrorReport, TextAndAddressLines) {
  EXPECT_EQ(diag::FatalErrorText(2), "File not found, program aborted.");
  EXPECT_EQ(diag::FatalErrorText(0x70002), "File not found, program aborted.");  // low 16 bits
  // Error 0 has no text of its own, so the line starts with the comma.
  EXPECT_EQ(diag::FatalErrorText(0), ", program aborted.");
  // The high 16 bits come before the colon and the low 16 behind it, each as four upper-case hex
  // digits with leading zeros.
  EXPECT_EQ(diag::ErrorAddressText(0x12345678), "Error address : 1234:5678");
  EXPECT_EQ(diag::ErrorAddressText(0x00AB00CD), "Error address : 00AB:00CD");
  EXPECT_EQ(diag::ErrorAddressText(0xFFFF0000), "Error address : FFFF:0000");
}

// The console after the report, with the main log closed: an empty line, the
// text line and the address line, in light grey on black.
TEST(ErrorReport, GoldenConsole) {
  platform::UseMemoryConsole(80, 25);
  diag::StartLogModule();
  platform::Console& con = platform::TheConsole();
  // A colour other than the report's, so that the 0x07 checked below can only come from the
  // report.
  con.SetTextAttr(0x1E);
  con.Write("busy");  // the screen had something on its last line
  const std::string copy = diag::ReportFatalError(2, 0x12345678);
  // The returned copy has the same lines as the console. Its leading newline ends the line that
  // holds "busy", which is why the text is expected on row 2.
  EXPECT_EQ(copy, "\nFile not found, program aborted.\nError address : 1234:5678\n");
  auto row = [&](int r) {
    // The row comes back at full width, so the blanks at its end are cut off before the
    // comparison.
    std::string s = platform::RowBytes(con, r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  EXPECT_EQ(row(1), "busy");
  EXPECT_EQ(row(2), "File not found, program aborted.");
  EXPECT_EQ(row(3), "Error address : 1234:5678");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(con.TextAttr(), 0x07);
  EXPECT_EQ(platform::CellAttr(con.At(1, 2)), 0x07);
  EXPECT_EQ(platform::CellAttr(con.At(1, 3)), 0x07);
  // Replaces the written console with an empty one for the tests that follow.
  platform::UseMemoryConsole(80, 25);
}

TEST(InstallErrorExitHandler, TakesTheSlotAndNamesFailures) {
  // The exit procedure belongs to the whole test program. It is saved here and put back at the
  // end, since the handler would otherwise also run when the test program itself ends. The checks
  // in between are not fatal, so the last line is reached even when one fails.
  const platform::ExitProc saved = platform::GetExitProc();
  diag::InstallErrorExitHandler();
  EXPECT_EQ(platform::GetExitProc(), &diag::ErrorExitHandler);
  // The run-time support's report of an unhandled failure names it.
  const std::string report = platform::DescribeFailure(2, "I/O error", "hatch.tvn", "");
  EXPECT_NE(report.find("File not found"), std::string::npos) << report;
  platform::SetExitProc(saved);
}

// ---------------------------------------------------------------------------
// Whole processes.

using test_support::ReadFile;
using test_support::WriteFile;

// Gives each test its own directory, with a name prefix that tells these from other tests'
// directories.
class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("tolupd-exit-") {}
};

struct ChildResult {
  // Stays -1 if the child could not be started or did not exit by itself, a value that no expected
  // exit code has.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// RunChild(): runs the child program with `args` through the command
// interpreter; standard input is empty, standard output and error go to
// files, which are read back after it ended.
ChildResult RunChild(const std::vector<std::string>& args) {
  TempDir dir;
  const std::string outPath = dir.File("out"), errPath = dir.File("err");
  // The quotes keep a path with blanks together as one argument. The text itself must not contain
  // a double quote.
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  std::string command = quoted(TOLUPD_EXIT_CHILD);
  for (const std::string& a : args) command += " " + quoted(a);
#ifdef _WIN32
  command += " <NUL >" + quoted(outPath) + " 2>" + quoted(errPath);
  command = "\"" + command + "\"";  // cmd takes the outer quotes off
#else
  command += " </dev/null >" + quoted(outPath) + " 2>" + quoted(errPath);
#endif
  const int status = std::system(command.c_str());
  ChildResult r;
#ifdef _WIN32
  r.exitCode = status;
#else
  // On POSIX systems the result is a wait status and not the exit code. The code is taken out only
  // if the child exited normally; one ended by a signal gives -1.
  r.exitCode = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  // The shell returns only after the child has ended, so both files are complete here. They are
  // read before `dir` goes out of scope.
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// Counts the places where `part` starts. The search goes on one character further each time, so
// overlapping matches would count separately.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The handler's copy of a fatal report on standard error.
testing::AssertionResult IsFatalReport(const std::string& err, const std::string& text) {
  const std::string head = "\n" + text + "\nError address : ";
  if (err.rfind(head, 0) != 0) return testing::AssertionFailure() << "stderr: " << err;
  const std::string rest = err.substr(head.size());
  // The rest must be exactly "XXXX:XXXX" and a newline, 4 + 1 + 4 + 1 = 10 characters. The address
  // differs from build to build, so only its form is checked. The length check comes first because
  // the loop below reads fixed positions.
  if (rest.size() != 10 || rest[4] != ':' || rest[9] != '\n')
    return testing::AssertionFailure() << "address line: " << rest;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
    if (std::string_view("0123456789ABCDEF").find(rest[static_cast<size_t>(i)]) ==
        std::string_view::npos)
      return testing::AssertionFailure() << "address line: " << rest;
  // An address of zero has the right form but would mean that no place of the error was recorded.
  if (rest == "0000:0000\n") return testing::AssertionFailure() << "null address";
  return testing::AssertionSuccess();
}

TEST(ExitHandlerProcess, NormalEndAndExplicitExitCodes) {
  struct Case {
    const char* how;
    int code;
  };
  // Code 5 is reached in two ways, by an explicit exit and by returning from the main program.
  // Neither may write anything to standard error.
  const Case cases[] = {{"normal", 0}, {"exit5", 5}, {"return5", 5}};
  for (const Case& c : cases) {
    const ChildResult r = RunChild({c.how});
    EXPECT_EQ(r.exitCode, c.code) << c.how;
    EXPECT_EQ(r.err, "") << c.how;
  }
}

// A failure that nobody catches is reported by the run-time support in a single line with the
// error's name and the file. The handler's own two lines must not appear as well, so both of their
// fixed parts are searched for.
TEST(ExitHandlerProcess, UncaughtIoFailureEndsWith217AndOneReportLine) {
  TempDir dir;
  const ChildResult r = RunChild({"iofail", dir.File("missing.tvn")});
  EXPECT_EQ(r.exitCode, 217);
  EXPECT_EQ(Count(r.err, "\n"), 1u) << r.err;
  EXPECT_NE(r.err.find("File not found"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("missing.tvn"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("program aborted"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Error address"), std::string::npos) << r.err;
}

// Fatal errors share exit code 254; the error number shows only in the text. "fatal-high" must
// give the text of error 2, as only the low 16 bits of a number count. The count of one makes sure
// that ending the process does not report the error again.
TEST(ExitHandlerProcess, FatalErrorEndsWith254AndReportsOnce) {
  struct Case {
    const char* how;
    const char* text;
  };
  const Case cases[] = {
      {"fatal103", "File not open, program aborted."},
      {"fatal-high", "File not found, program aborted."},
      {"fatal0", ", program aborted."},
      {"fatal226", "Unknown runtime error #226, program aborted."},
  };
  for (const Case& c : cases) {
    const ChildResult r = RunChild({c.how});
    EXPECT_EQ(r.exitCode, 254) << c.how;
    EXPECT_TRUE(IsFatalReport(r.err, c.text)) << c.how;
    EXPECT_EQ(Count(r.err, "program aborted."), 1u) << c.how;
  }
}

TEST(ExitHandlerProcess, PreviousExitProcedureRunsOnceExceptAfterAFatalError) {
  struct Case {
    const char* how;
    int code;
    size_t previousRuns;
  };
  // A fatal error ends the process without calling the procedure that was installed earlier; the
  // other three endings run it exactly once.
  const Case cases[] = {
      {"normal", 0, 1}, {"exit5", 5, 1}, {"iofail", 217, 1}, {"fatal103", 254, 0}};
  TempDir dir;
  for (const Case& c : cases) {
    // Each child gets the file name, though only "iofail" is about a file, so that "with-previous"
    // has the same argument position in every case.
    const ChildResult r = RunChild({c.how, dir.File("missing.tvn"), "with-previous"});
    EXPECT_EQ(r.exitCode, c.code) << c.how;
    EXPECT_EQ(Count(r.err, "previous exit procedure\n"), c.previousRuns) << c.how << ": " << r.err;
  }
}

// The log is read after the child has ended, so its header and the last line with its CR LF must
// have reached the disk on the normal and on the fatal way out.
TEST(ExitHandlerProcess, OpenLogIsClosedOnEveryBranch) {
  TempDir dir;
  for (const char* how : {"log-normal", "log-fatal"}) {
    const std::string log = dir.File(std::string(how) + ".log");
    const ChildResult r = RunChild({how, log});
    EXPECT_EQ(r.exitCode, std::string(how) == "log-fatal" ? 254 : 0) << how;
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("TOLVEN AreaMgr "), std::string::npos) << how << ": " << text;
    EXPECT_NE(text.find("  logged before the end\r\n"), std::string::npos) << how << ": " << text;
    // The handler's own lines go to the main channel: never into this log.
    EXPECT_EQ(text.find("program aborted"), std::string::npos) << how;
  }
}

}  // namespace
