// The progress of a long conversion, in tmux, with the disk's flushes
// slowed by an injected delay: batch mode's status line changes while a
// large file converts and ends as before; a small file shows no progress;
// --convert shows it on standard error only when that is a terminal and
// erases it before its line. The bytes the terminal received for the
// progress are printed. Batch mode gives the terminal back cleared, the
// record of the run on its top rows. Skipped when tmux is missing.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "driver/program.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "support/tmux.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using namespace tmuxtest;

constexpr uint32_t kSeed = 4242;

// Records of the large hatch file: some 60 MiB, eight flushes of the new
// file on the way (one every 8 MiB written) and one at its end.
int LargeRecords() {
  int n = 60 * 1024 * 1024 / 214;
  while (formats::SampleCountIsAmbiguous(formats::FileKind::Hatch, n)) ++n;
  return n;
}

void SlowFlush() {
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

std::string Self() {
  return fs::read_symlink("/proc/self/exe").string();
}

// Child program, run by the tests below through this test binary (a body
// named DISABLED_, so it runs only when named): the whole program with the
// parameters in $PROGRESS_ARGS (one word, or two separated by a blank), each
// flush of a file's data to the disk 400 ms late; with $PROGRESS_OUT, its
// standard output goes to that file.
TEST(ProgressChild, DISABLED_SlowFlushes) {
  const char* args = std::getenv("PROGRESS_ARGS");
  ASSERT_NE(args, nullptr);
  if (const char* out = std::getenv("PROGRESS_OUT")) {
    const int fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  static std::vector<std::string> words;
  std::string all = args;
  for (size_t at; (at = all.find(' ')) != std::string::npos; all = all.substr(at + 1))
    words.push_back(all.substr(0, at));
  words.push_back(all);
  static std::vector<char*> argv{const_cast<char*>("tolupd")};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  platform::InjectBeforeFlush(&SlowFlush);
  driver::Main(static_cast<int>(argv.size()) - 1, argv.data());
}

// The command of a tmux session: the child in `work` with `args`; its exit
// status goes to rc.
std::string ChildCommand(const TempDir& work, const std::string& args,
                         const std::string& redirect = "", const std::string& env = "") {
  return "cd " + Quote(work.Path().string()) + " && LANG=C.UTF-8 PROGRESS_ARGS=" + Quote(args) +
         " " + env + " " + Quote(Self()) +
         " --gtest_also_run_disabled_tests --gtest_brief=1"
         " --gtest_filter=ProgressChild.DISABLED_SlowFlushes" +
         redirect + "; echo $? > rc; exec sleep 600";
}

// Recording: what the program writes to the terminal from now on.
void Record(const TmuxSession& tmux, const fs::path& file) {
  tmux.Run("pipe-pane -t main -o " + Quote("cat >> " + Quote(file.string())));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The last rows seen while the screen does not show `until` (bounded).
std::set<std::string> StatusRowsUntil(const TmuxSession& tmux, const std::string& until) {
  std::set<std::string> seen;
  const auto end = test_support::Until(60000);
  while (std::chrono::steady_clock::now() < end) {
    const std::vector<std::string> rows = tmux.Capture();
    bool done = false;
    for (const std::string& r : rows) done = done || r.find(until) != std::string::npos;
    if (done) break;
    seen.insert(rows.back());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return seen;
}

struct BatchRun {
  std::set<std::string> StatusRows;  // the last row while the file converted
  std::string LastRowAtTheBox;       // the last row under the completion box
  std::string Bytes;                 // what the terminal received from the welcome answer on
};

// RunBatch(): batch mode on cfg/ holding the hatch file of `records`
// records, the keys typed in tmux.
BatchRun RunBatch(int records) {
  BatchRun out;
  TempDir work;
  fs::create_directory(work / "cfg");
  WriteBytes(work / "cfg" / "hatch.tvn",
             formats::SampleOldFile(formats::FileKind::Hatch, kSeed, records));
  TmuxSession tmux(80, 25, ChildCommand(work, "/FORCE cfg/", " 2>err"));
  EXPECT_TRUE(tmux.Started());
  tmux.WaitFor("Do you want to update");
  Record(tmux, work / "bytes");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // (the pipe is open)
  tmux.Keys("y");
  out.StatusRows = StatusRowsUntil(tmux, "Update procedure completed");
  const std::vector<std::string> atBox = tmux.WaitFor("Update procedure completed");
  out.LastRowAtTheBox = atBox.back();
  for (int i = 0; i < 6 && WaitForLine(work / "rc", 300).empty(); ++i) tmux.Keys("Enter");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
  EXPECT_EQ(ReadText(work / "err").rfind("hatch.tvn: converted, " + std::to_string(records), 0), 0u)
      << ReadText(work / "err");
  out.Bytes = ReadText(work / "bytes");
  return out;
}

std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

TEST(Progress, BatchStatusLineMovesOnALargeFileOnly) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string wait = "Converting HATCH.TVN, please wait";
  const BatchRun large = RunBatch(LargeRecords());
  const BatchRun small = RunBatch(2);

  // The large file: the status line shows a figure that changes, then
  // reads as before under the completion box.
  std::set<std::string> figures;
  for (const std::string& row : large.StatusRows)
    if (row.rfind(wait + ": ", 0) == 0) figures.insert(row);
  EXPECT_GE(figures.size(), 2u) << "status rows seen: " << figures.size();
  for (const std::string& row : figures) {
    const std::string figure =
        row.substr(wait.size() + 2, row.find(' ', wait.size() + 2) - wait.size() - 2);
    ASSERT_TRUE(figure.ends_with("%")) << row;
    const int percent = std::stoi(figure);
    EXPECT_TRUE(percent >= 0 && percent <= 99) << row;
  }
  EXPECT_EQ(large.LastRowAtTheBox, Padded(wait));

  // The small file: never a figure, not even in the bytes sent.
  EXPECT_EQ(small.Bytes.find(wait + ": "), std::string::npos);
  for (const std::string& row : small.StatusRows)
    EXPECT_EQ(row.find("%"), std::string::npos) << row;
  EXPECT_EQ(small.LastRowAtTheBox, Padded(wait));

  // The terminal receives only the cells that change: the cost of the
  // progress is what the large file's run received beyond the small one's.
  const size_t more = large.Bytes.size() - small.Bytes.size();
  EXPECT_LT(more, 100 * figures.size()) << more << " bytes for " << figures.size() << " figures";
  std::cout << "progress: " << figures.size() << " figures seen; the terminal received "
            << large.Bytes.size() << " bytes for the large file's run and " << small.Bytes.size()
            << " for the small file's: " << more << " bytes more\n";
}

// --convert: the figure on standard error when it is the terminal, erased
// before the file's line; nothing of it when standard error is a file.
TEST(Progress, ConvertOnStandardErrorOnlyWhenATerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::string wait = "Converting HATCH.TVN, please wait: ";
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "standard error a terminal" : "standard error a file");
    TempDir work;
    fs::create_directory(work / "cfg");
    WriteBytes(work / "cfg" / "hatch.tvn",
               formats::SampleOldFile(formats::FileKind::Hatch, kSeed, LargeRecords()));
    const std::string env = "PROGRESS_OUT=" + Quote((work / "out").string());
    TmuxSession tmux(80, 25, ChildCommand(work, "--convert cfg/", terminal ? "" : " 2>err", env));
    ASSERT_TRUE(tmux.Started());
    Record(tmux, work / "bytes");
    std::set<std::string> seen;
    const auto end = test_support::Until(60000);
    while (std::chrono::steady_clock::now() < end && ReadText(work / "rc").empty()) {
      for (const std::string& r : tmux.Capture())
        if (r.find(wait) != std::string::npos) seen.insert(r);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
    EXPECT_EQ(ReadText(work / "out"),
              "cfg/hatch.tvn: converted, " + std::to_string(LargeRecords()) +
                  " records, old file kept as hatch.bak\n"
                  "cfg/MGICFILE.TVN: not found\ncfg/fareas.tvn: not found\n"
                  "cfg/grpfile.tvn: not found\ncfg/nodefile.tvn: not found\n");
    // At the end the figure is gone from the screen.
    for (const std::string& r : tmux.Capture()) EXPECT_EQ(r.find(wait), std::string::npos) << r;
    if (terminal) {
      EXPECT_GE(seen.size(), 2u);
      const std::string bytes = ReadText(work / "bytes");
      std::cout << "--convert progress: " << Count(bytes, wait) << " updates, " << bytes.size()
                << " bytes on standard error\n";
    } else {
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(ReadText(work / "err"), "");
    }
  }
}

// Batch mode on a terminal gives it back cleared: no status line left on
// the last row, the record of the run from the top row on.
TEST(Progress, BatchModeGivesTheTerminalBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  fs::create_directory(work / "cfg");
  WriteBytes(work / "cfg" / "nodefile.tvn",
             formats::SampleOldFile(formats::FileKind::Node, kSeed, 3));
  TmuxSession tmux(80, 25,
                   "cd " + Quote(work.Path().string()) + " && LANG=C.UTF-8 " +
                       Quote(TOLUPD_BINARY) + " /FORCE cfg/; echo $? > rc; exec sleep 600");
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Do you want to update");
  tmux.Keys("y");
  for (int i = 0; i < 8 && WaitForLine(work / "rc", 300).empty(); ++i) tmux.Keys("Enter");
  EXPECT_EQ(WaitForLine(work / "rc"), "0\n");
  const std::vector<std::string> rows = tmux.Capture();
  const char* record[] = {"hatch.tvn: not found", "MGICFILE.TVN: not found",
                          "fareas.tvn: not found", "grpfile.tvn: not found",
                          "nodefile.tvn: converted, 3 records, old file kept as nodefile.bak"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rows[i], Padded(record[i])) << TmuxSession::Join(rows);
  for (size_t i = 5; i < rows.size(); ++i) EXPECT_EQ(rows[i], std::string(80, ' ')) << i;
}

// Ctrl-C at a box in batch mode on a terminal: the terminal's modes are
// given back, the box is gone and the record of the run is there; the
// status is the signal's.
TEST(Progress, BatchModeAfterCtrlC) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  fs::create_directory(work / "cfg");
  // (The shell's own SIGINT is caught, so that it stays to write rc; the
  // program gets the default handling.)
  TmuxSession tmux(80, 25,
                   "trap : INT; cd " + Quote(work.Path().string()) + " && LANG=C.UTF-8 " +
                       Quote(TOLUPD_BINARY) + " /FORCE cfg/; echo $? > rc; exec sleep 600");
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Do you want to update");
  tmux.Keys("y");
  tmux.WaitFor("not found");
  tmux.Keys("C-c");
  EXPECT_EQ(WaitForLine(work / "rc"), "130\n");
  const std::vector<std::string> rows = tmux.Capture();
  bool record = false;
  for (const std::string& row : rows) {
    record = record || row.rfind("hatch.tvn: not found", 0) == 0;
    EXPECT_EQ(row.find("Continue"), std::string::npos) << TmuxSession::Join(rows);
    EXPECT_EQ(row.find("please wait"), std::string::npos) << TmuxSession::Join(rows);
  }
  EXPECT_TRUE(record) << TmuxSession::Join(rows);
  ExpectCooked(tmux.PaneModes());
}

}  // namespace
