// The record of the run on standard error: one line per file the run looked
// at, for a batch run over every kind of verdict, a run that ends with 217,
// and a file looked at twice from the menu.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "driver/record.h"
#include "driver/state.h"
#include "driver_support.h"
#include "support/tmux.h"

namespace {

using namespace drivertest;
using tmuxtest::Quote;
using tmuxtest::Shell;

std::string Text(const fs::path& p) {
  const Bytes b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

// A piped batch run in `dir` on cfg/, Enter for every box, the transcript
// in `log`, standard error in "err"; `prefix` goes in front (a ulimit).
// Returns the exit status.
int Batch(const fs::path& dir, const std::string& prefix = "", const std::string& log = "log") {
  return std::stoi(Shell("cd " + Quote(dir.string()) + " && " + prefix +
                         " printf 'y\\n\\n\\n\\n\\n\\n\\n' | " + Quote(TOLUPD_BINARY) +
                         " /FORCE cfg/ > " + log + " 2> err; echo $?")
                       .Text);
}

TEST(Record, BatchRunOverEveryVerdict) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  fs::create_directory(cfg);
  WriteBytes(cfg / "hatch.tvn", Bytes(214 * 2, 0));
  WriteBytes(cfg / "hatch.bak", Bytes(1, 0));
  WriteBytes(cfg / "fareas.tvn", Bytes(2539, 0));
  WriteBytes(cfg / "grpfile.tvn", Bytes(2561 + 1, 0));
  WriteBytes(cfg / "nodefile.tvn", Bytes(388, 0));
  // Held open by another process: a share violation where leases work.
  const int holder = ::open((cfg / "nodefile.tvn").c_str(), O_RDONLY);
  const bool leases = ::fcntl(holder, F_SETLEASE, F_RDLCK) == 0;
  if (leases) ::fcntl(holder, F_SETLEASE, F_UNLCK);
  EXPECT_EQ(Batch(work.Path()), 0);
  ::close(holder);
  const std::string nodes = leases ? "nodefile.tvn: share violation, left as it was\n"
                                   : "nodefile.tvn: converted, 1 record, old file kept as "
                                     "nodefile.bak\n";
  EXPECT_EQ(Text(work / "err"),
            "hatch.tvn: converted, 2 records, old file kept as hatch.ba1\n"
            "MGICFILE.TVN: not found\n"
            "fareas.tvn: already updated, left as it was\n"
            "grpfile.tvn: corrupt, left as it was\n" +
                nodes);
  // The transcript on standard output is as it was: no record in it.
  EXPECT_EQ(Text(work / "log").find("left as it was"), std::string::npos);
}

// A run that ends with 217 (the file-size limit stops the second file of
// the batch) has the line of the file converted before it, then the report.
TEST(Record, RunThatEndsWith217) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  ASSERT_EQ(Shell(Quote(TOLUPD_MKSAMPLE) + " " + Quote(cfg.string()) + " >/dev/null").Status, 0);
  // 1 or 2 KiB (by the shell's unit): the new hatch file (484 bytes) fits,
  // the magic filenames (7668 bytes) do not.
  EXPECT_EQ(Batch(work.Path(), "ulimit -f 2 &&", "/dev/null"), 217);
  const std::string err = Text(work / "err");
  const std::string first = "hatch.tvn: converted, 2 records, old file kept as hatch.bak\n";
  EXPECT_EQ(err.rfind(first + "tolupd: I/O error ", 0), 0u) << err;
  EXPECT_TRUE(err.ends_with("cfg/MGICFILE.TVN was left as it was\n")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// A signal while a box waits (not held: no file is being changed) still
// writes the lines of the files finished before it, then ends the run as
// the signal does; piped, and in a terminal, where the terminal is given
// back first.
TEST(Record, RunEndedByASignalAtABox) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  ASSERT_EQ(Shell(Quote(TOLUPD_MKSAMPLE) + " " + Quote(cfg.string()) + " >/dev/null").Status, 0);
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  const std::string log = (work / "log").string();
  const std::string err = (work / "err").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(keys[0], 0);
    ::close(keys[1]);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(errFd, 2);
    signal(SIGTERM, SIG_DFL);
    ::execl(TOLUPD_BINARY, TOLUPD_BINARY, "/FORCE", (cfg.string() + "/").c_str(), nullptr);
    ::_exit(99);
  }
  ::close(keys[0]);
  // Yes to the welcome question: the first file is converted and its box
  // waits for a key that does not come.
  ASSERT_EQ(::write(keys[1], "y", 1), 1);
  bool waiting = false;
  for (int i = 0; i < 1000 && !waiting; ++i) {
    waiting = Text(log).find("Update procedure completed") != std::string::npos;
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(keys[1]);
  ASSERT_TRUE(waiting) << Text(log);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(Text(err), "hatch.tvn: converted, 2 records, old file kept as hatch.bak\n");

  if (!tmuxtest::HaveTmux()) return;
  TempDir again;
  const fs::path cfg2 = again / "cfg";
  ASSERT_EQ(Shell(Quote(TOLUPD_MKSAMPLE) + " " + Quote(cfg2.string()) + " >/dev/null").Status, 0);
  const std::string command = "cd " + Quote(again.Path().string()) +
                              " && LANG=C.UTF-8 sh -c 'echo $$ > pid; exec " +
                              Quote(TOLUPD_BINARY) + " /FORCE cfg/'; echo AFTER-$?; exec sleep 600";
  tmuxtest::TmuxSession tmux(80, 25, command);
  ASSERT_TRUE(tmux.Started());
  tmux.WaitFor("Do you want to update");
  tmux.Keys("y");
  tmux.WaitFor("Update procedure completed");
  const std::string shellPid = tmuxtest::WaitForLine(again / "pid");
  ASSERT_FALSE(shellPid.empty());
  ::kill(std::stoi(shellPid), SIGTERM);
  const auto after = tmux.WaitFor("AFTER-143");
  const std::string screen = tmuxtest::TmuxSession::Join(after);
  const size_t line = screen.find("hatch.tvn: converted, 2 records, old file kept as hatch.bak");
  EXPECT_NE(line, std::string::npos) << screen;
  EXPECT_LT(line, screen.find("AFTER-143")) << screen;
}

// A file looked at again from the menu gets the newer line, unless the run
// converted it; the lines keep the order of the first looks.
TEST(Record, FileLookedAtTwice) {
  driver::ResetState();
  const driver::FileConversion& hatch = driver::kHatchConversion;
  const driver::FileConversion& nodes = driver::kNodesConversion;
  driver::RecordLeft(nodes, "share violation");
  driver::RecordLeft(hatch, "not found");
  driver::RecordConverted(hatch, 1, "hatch.bak");
  driver::RecordLeft(hatch, "already updated");
  driver::RecordLeft(nodes, "already updated");
  EXPECT_EQ(driver::RecordText(),
            "nodefile.tvn: already updated, left as it was\n"
            "hatch.tvn: converted, 1 record, old file kept as hatch.bak\n");
  driver::ResetState();
  EXPECT_EQ(driver::RecordText(), "");
}

}  // namespace
