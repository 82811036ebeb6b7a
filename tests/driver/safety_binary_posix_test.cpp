// The built program's data safety, run as an operator runs it (batch mode,
// piped keys): two runs at once on one directory, signals during a long
// conversion, modes, owners and links, a file open elsewhere, a directory
// too long for ConfigDir, TOLVEN as given, a read-only file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "driver_support.h"
#include "support/tmux.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using tmuxtest::Quote;
using tmuxtest::Shell;
using Snap = std::map<std::string, Bytes>;

constexpr uint32_t kSeed = 77;

// A batch run of the program on `dir` with enough keys for every box.
std::string BatchCommand(const std::string& dir, const std::string& log) {
  return "printf 'y\\n\\n\\n\\n\\n\\n\\n\\n\\n' | " + Quote(TOLUPD_BINARY) + " /FORCE " +
         Quote(dir) + " > " + Quote(log) + " 2>&1";
}

int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Two runs started together on one directory, many times: every file is
// converted exactly once (its own name holds the new file, exactly one
// backup name the original), and both runs end normally.
TEST(ProgramSafety, TwoRunsAtOnceConvertEachFileOnce) {
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    std::map<std::string, Bytes> olds;
    for (const ConversionKind& k : kKinds) {
      const Bytes old = formats::SampleOldFile(k.Kind, kSeed + round, 20 + round);
      WriteBytes(dir / std::string(k.Conversion->SearchName), old);
      olds[std::string(k.Conversion->SearchName)] = old;
    }
    TempDir logs;
    const std::string both = "(" + BatchCommand(dir.ConfigDir(), (logs / "a").string()) +
                             "; echo $? > " + Quote((logs / "ra").string()) + ") & (" +
                             BatchCommand(dir.ConfigDir(), (logs / "b").string()) + "; echo $? > " +
                             Quote((logs / "rb").string()) + ") & wait";
    ASSERT_EQ(Shell(both).Status, 0);
    EXPECT_EQ(ReadBytes(logs / "ra"), (Bytes{'0', '\n'}));
    EXPECT_EQ(ReadBytes(logs / "rb"), (Bytes{'0', '\n'}));
    const Snap after = Snapshot(dir.Path());
    EXPECT_EQ(after.size(), 10u);
    for (const ConversionKind& k : kKinds) {
      const std::string name(k.Conversion->SearchName);
      EXPECT_EQ(after.at(name), ExpectedNewFile(*k.Conversion, olds[name])) << name;
      EXPECT_EQ(after.at(std::string(k.Conversion->BackupName)), olds[name]) << name;
    }
  }
}

// A large file of whole old records (written in blocks, so a big one costs
// little memory here).
void WriteLargeOld(const fs::path& path, formats::FileKind kind, int64_t megabytes) {
  const Bytes block = formats::SampleOldFile(kind, kSeed, 1000);
  std::ofstream out(path, std::ios::binary);
  for (int64_t written = 0; written < megabytes << 20;
       written += static_cast<int64_t>(block.size()))
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT while a large file is converted: the
// run ends with the signal's own status, one line on standard error names
// the file left as it was, and the directory is as before.
TEST(ProgramSafety, SignalsDuringALargeConversion) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    WriteLargeOld(dir / "nodefile.tvn", formats::FileKind::Node, 400);
    struct stat before;
    ASSERT_EQ(::stat((dir / "nodefile.tvn").c_str(), &before), 0);
    TempDir logs;
    const std::string err = (logs / "err").string();
    const std::string prog = TOLUPD_BINARY, config = dir.ConfigDir();
    test_support::ChildSession run([&] {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      const int out = ::open("/dev/null", O_WRONLY);
      ::dup2(out, 1);
      int keys[2];
      if (::pipe(keys) != 0) ::_exit(98);
      if (::write(keys[1], "y\n\n\n\n\n\n\n\n", 9) != 9) ::_exit(98);
      ::close(keys[1]);
      ::dup2(keys[0], 0);
      signal(SIGINT, SIG_DFL);
      signal(SIGQUIT, SIG_DFL);
      ::execl(prog.c_str(), prog.c_str(), "/FORCE", config.c_str(), nullptr);
      ::_exit(99);
    });
    // Until the new file is being written.
    auto writing = [&dir] {
      for (const auto& e : fs::directory_iterator(dir.Path()))
        if (e.path().filename().string().starts_with("nodefile.tvn.tolupd-tmp-")) return true;
      return false;
    };
    for (int i = 0; i < 2000 && !writing(); ++i) ::usleep(1000);
    ASSERT_TRUE(writing()) << "the conversion did not start";
    ::kill(run.Pid(), sig);
    const std::optional<int> status = run.Wait(20000);
    ASSERT_TRUE(status) << "the program did not end after signal " << sig;
    EXPECT_EQ(ExitStatus(*status), 1000 + sig);
    std::vector<std::string> names;  // (no snapshot: that would read the large file)
    for (const auto& e : fs::directory_iterator(dir.Path()))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"nodefile.tvn"});
    struct stat now;
    ASSERT_EQ(::stat((dir / "nodefile.tvn").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(now.st_size, before.st_size);
    // The record of the files looked at before, then the one that was
    // interrupted.
    const Bytes text = ReadBytes(err);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "hatch.tvn: not found\nMGICFILE.TVN: not found\nfareas.tvn: not found\n"
              "grpfile.tvn: not found\n"
              "tolupd: interrupted; " +
                  dir.ConfigDir() + "nodefile.tvn was left as it was\n");
  }
}

mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Modes, owners, a symbolic link to a private file, a read-only file of an
// ordinary user, a file open elsewhere: the program keeps the first three,
// converts the fourth as that user, and leaves the last alone.
TEST(ProgramSafety, ModesOwnersLinksAndOpenFiles) {
  const Bytes old = formats::SampleOldFile(formats::FileKind::Hatch, kSeed, 3);
  const Bytes fresh = ExpectedNewFile(driver::kHatchConversion, old);
  TempDir logs;
  const std::string log = (logs / "log").string();
  {
    TempDir dir;
    WriteBytes(dir / "hatch.tvn", old);
    ::chmod((dir / "hatch.tvn").c_str(), 0640);
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((dir / "hatch.tvn").c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(Shell(BatchCommand(dir.ConfigDir(), log)).Status, 0);
    EXPECT_EQ(ReadBytes(dir / "hatch.tvn"), fresh);
    EXPECT_EQ(ModeOf(dir / "hatch.tvn"), 0640u);
    struct stat st;
    ASSERT_EQ(::stat((dir / "hatch.tvn").c_str(), &st), 0);
    if (::geteuid() == 0) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
  }
  {
    TempDir dir, elsewhere;
    WriteBytes(elsewhere / "private", old);
    ::chmod((elsewhere / "private").c_str(), 0600);
    fs::create_symlink(elsewhere / "private", dir / "hatch.tvn");
    ASSERT_EQ(Shell(BatchCommand(dir.ConfigDir(), log)).Status, 0);
    EXPECT_EQ(ModeOf(dir / "hatch.tvn"), 0600u);
    EXPECT_EQ(ReadBytes(dir / "hatch.tvn"), fresh);
    EXPECT_EQ(ReadBytes(elsewhere / "private"), old);
  }
  if (::geteuid() == 0) {
    TempDir dir;
    WriteBytes(dir / "hatch.tvn", old);
    ::chmod((dir / "hatch.tvn").c_str(), 0444);
    ASSERT_EQ(::chown((dir / "hatch.tvn").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
    ::chmod(logs.Path().c_str(), 0777);
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " +
                                Quote(BatchCommand(dir.ConfigDir(), log + ".nobody"));
    if (Shell("command -v setpriv >/dev/null").Status == 0) {
      EXPECT_EQ(Shell(command).Status, 0);
      EXPECT_EQ(ReadBytes(dir / "hatch.tvn"), fresh);
      EXPECT_EQ(ReadBytes(dir / "hatch.bak"), old);
    }
  }
  {
    TempDir dir;
    WriteBytes(dir / "hatch.tvn", old);
    const Snap before = Snapshot(dir.Path());
    const int holder = ::open((dir / "hatch.tvn").c_str(), O_RDONLY);
    bool leases = ::fcntl(holder, F_SETLEASE, F_RDLCK) == 0;
    if (leases) ::fcntl(holder, F_SETLEASE, F_UNLCK);
    ASSERT_EQ(Shell(BatchCommand(dir.ConfigDir(), log)).Status, 0);
    ::close(holder);
    if (leases) {
      EXPECT_EQ(Snapshot(dir.Path()), before);
      const Bytes text = ReadBytes(log);
      EXPECT_NE(std::string(text.begin(), text.end()).find("share violation"), std::string::npos);
    }
  }
}

// A directory too long for ConfigDir, given on the command line or in
// TOLVEN, is refused before anything is touched: a message on standard
// error, a non-zero exit status, and no file of the parent directory (which
// a cut name would reach) is converted.
TEST(ProgramSafety, TooLongDirectoryIsRefused) {
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(formats::FileKind::Hatch, kSeed, 2));
  const Snap before = Snapshot(dir.Path());
  const std::string longDir =
      dir.ConfigDir() + std::string(300 - dir.ConfigDir().size(), 'x') + "/";
  TempDir logs;
  const auto batch = Shell("printf 'y\\n\\n\\n\\n\\n\\n' | " + Quote(TOLUPD_BINARY) + " /FORCE " +
                           Quote(longDir) + " > /dev/null 2> " + Quote((logs / "err").string()));
  EXPECT_EQ(batch.Status, 2);
  const auto interactive =
      Shell("printf 'y\\n\\n\\n\\n\\n\\n' | TOLVEN=" + Quote(longDir) + " " + Quote(TOLUPD_BINARY) +
            " > /dev/null 2> " + Quote((logs / "err2").string()));
  EXPECT_EQ(interactive.Status, 2);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  const Bytes err = ReadBytes(logs / "err");
  EXPECT_NE(std::string(err.begin(), err.end()).find("longer than 255"), std::string::npos);
}

// TOLVEN is used as given: with cfg/ and CFG/ side by side, TOLVEN=.../cfg/
// converts cfg/. The variable's name is matched exactly. A /FORCE directory
// without its separator is found.
TEST(ProgramSafety, TolvenAsGivenAndDirectoryWithoutSeparator) {
  TempDir work;
  const Bytes lower = formats::SampleOldFile(formats::FileKind::Hatch, kSeed, 2);
  const Bytes upper = formats::SampleOldFile(formats::FileKind::Hatch, kSeed + 1, 2);
  fs::create_directory(work / "cfg");
  fs::create_directory(work / "CFG");
  WriteBytes(work / "cfg" / "hatch.tvn", lower);
  WriteBytes(work / "CFG" / "hatch.tvn", upper);
  // Welcome: yes; the menu: Enter on the first item (MGICFILE, not found),
  // Enter, Down to hatch, Enter, Enter on the completion box; then the
  // input ends, which is Esc for the menu and the closing box.
  const std::string keys = "printf 'y\\n\\n\\033[B\\n\\n'";
  const auto run = Shell(keys + " | TOLVEN=" + Quote((work / "cfg").string() + "/") + " " +
                         Quote(TOLUPD_BINARY) + " > /dev/null 2>&1");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(ReadBytes(work / "cfg" / "hatch.tvn"),
            ExpectedNewFile(driver::kHatchConversion, lower));
  EXPECT_EQ(ReadBytes(work / "CFG" / "hatch.tvn"), upper);
  EXPECT_FALSE(fs::exists(work / "CFG" / "hatch.bak"));

  // tolven= is another variable: nothing is looked for there.
  TempDir other;
  WriteBytes(other / "hatch.tvn", lower);
  const Snap before = Snapshot(other.Path());
  EXPECT_EQ(Shell(keys + " | tolven=" + Quote(other.ConfigDir()) +
                  " TOLVEN= " + Quote(TOLUPD_BINARY) + " > /dev/null 2>&1")
                .Status,
            0);
  EXPECT_EQ(Snapshot(other.Path()), before);

  // /FORCE DIR without the separator.
  TempDir batch;
  WriteBytes(batch / "hatch.tvn", lower);
  TempDir logs;
  EXPECT_EQ(Shell(BatchCommand(batch.Path().string(), (logs / "log").string())).Status, 0);
  EXPECT_EQ(ReadBytes(batch / "hatch.tvn"), ExpectedNewFile(driver::kHatchConversion, lower));
  EXPECT_EQ(ReadBytes(batch / "hatch.bak"), lower);
}

}  // namespace
