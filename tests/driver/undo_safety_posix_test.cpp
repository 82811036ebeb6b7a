// Taking a conversion back is as safe as the conversion: a failure of any
// file operation, a crash at any operation and a signal at any operation
// leave under the file's name the converted or the restored file, whole,
// and the original bytes under the name or a backup name; the lock of the
// conversion is waited for; a file open elsewhere, missing rights and an
// unreadable backup give a line and no change. Through the program: the
// command line, its lines on standard output and its exit status.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "driver/undo.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "support/leases.h"
#include "support/tmux.h"
#include "tools/sample.h"
#include "undo_support.h"

namespace {

using test_support::LeasesWork;
using namespace drivertest;
using driver::FileConversion;
using formats::FileKind;
using tmuxtest::Output;
using tmuxtest::Quote;
using tmuxtest::Shell;

constexpr uint32_t kSeed = 5150;

Bytes OldFile(FileKind kind) {
  return formats::SampleOldFile(kind, kSeed, 3);
}

// Prepares an undo: blocks of one byte, so the comparison takes many reads.
void PrepareUndo() {
  driver::ResetState();
  driver::State().CopyBlockBytes = 1;
}

// The operations of a clean undo of one converted file.
std::vector<platform::FileOperation> CleanUndo(const FileConversion& c, FileKind kind) {
  Converted f(c, OldFile(kind));
  PrepareUndo();
  driver::UndoOutcome o;
  auto ops = OperationsOf([&] { o = driver::UndoFile(c, f.dir.ConfigDir(), false); });
  EXPECT_EQ(o.Line, "restored " + std::string(c.SearchName) + " from " + std::string(c.BackupName));
  EXPECT_EQ(Snapshot(f.dir.Path()), f.before);
  return ops;
}

// A failure injected into every operation of the undo of every kind: never
// an exception; the directory is as converted (and the line says why,
// refused unless the file's search failed, which is "not found") or as
// before the conversion (and the line says restored). The next undo
// finishes the job.
TEST(UndoSafety, FailureAtEveryOperation) {
  for (const auto& [kind, conv] : kKinds) {
    const FileConversion& c = *conv;
    const std::string name(c.SearchName);
    SCOPED_TRACE(name);
    const auto clean = CleanUndo(c, kind);
    ASSERT_GT(NthOperation(clean, "FileReplace"), 0);
    for (const int code : {101, 5}) {
      for (int nth = 1; nth <= static_cast<int>(clean.size()); ++nth) {
        SCOPED_TRACE("operation " + std::to_string(nth) + " " + clean[nth - 1].op + ", error " +
                     std::to_string(code));
        Converted f(c, OldFile(kind));
        PrepareUndo();
        platform::InjectFileFailure(nth, code);
        driver::UndoOutcome o;
        EXPECT_NO_THROW(o = driver::UndoFile(c, f.dir.ConfigDir(), false));
        platform::InjectFileFailure(0, 0);
        platform::IoResult();
        const Snap now = Snapshot(f.dir.Path());
        if (now == f.before) {
          EXPECT_EQ(o.Line.rfind("restored " + name + " from ", 0), 0u) << o.Line;
        } else {
          EXPECT_EQ(now, f.converted);
          EXPECT_NE(o.Line.rfind("restored", 0), 0u) << o.Line;
          if (o.Line != name + ": not found") {
            EXPECT_TRUE(o.Refused) << o.Line;
          }
        }
        PrepareUndo();
        driver::UndoFile(c, f.dir.ConfigDir(), false);
        EXPECT_EQ(Snapshot(f.dir.Path()), f.before);
      }
    }
  }
}

const FileConversion* g_conversion = nullptr;
std::string g_configDir;
int UndoInChild(int, char**) {
  driver::UndoFile(*g_conversion, g_configDir, false);
  return 0;
}

// A crash at every operation (the process ends at once, as kill -9 or a
// power loss would): the directory is as converted or as restored, never
// in between, and the next undo leaves it as before the conversion.
TEST(UndoSafety, CrashAtEveryOperationThenTheNextRun) {
  for (const auto& [kind, conv] : kKinds) {
    const FileConversion& c = *conv;
    SCOPED_TRACE(std::string(c.SearchName));
    const auto clean = CleanUndo(c, kind);
    for (int nth = 1; nth <= static_cast<int>(clean.size()); ++nth) {
      SCOPED_TRACE("operation " + std::to_string(nth) + " " + clean[nth - 1].op);
      Converted f(c, OldFile(kind));
      PrepareUndo();
      g_conversion = &c;
      g_configDir = f.dir.ConfigDir();
      const int status = RunInChild([&] {
        platform::InjectFileCrash(nth);
        platform::RunProgram(&UndoInChild, 0, nullptr);
      });
      EXPECT_EQ(status, 137);
      const Snap crashed = WithoutLeftLock(Snapshot(f.dir.Path()));
      EXPECT_TRUE(crashed == f.converted || crashed == f.before) << "a state in between";
      PrepareUndo();
      driver::UndoFile(c, f.dir.ConfigDir(), false);
      EXPECT_EQ(Snapshot(f.dir.Path()), f.before);
    }
  }
}

bool g_dryRun = false;
int RunUndoInChild(int, char**) {
  return driver::RunUndo(g_configDir, g_dryRun);
}

void RaiseTerm() {
  ::raise(SIGTERM);
}

// SIGTERM at every operation of a whole undo: the run ends by the signal.
// Before the file is put back it stays converted; a signal that comes
// while it is put back (from the rename to the flush of the directory) is
// held until it is in place, and standard error then says so; one that
// comes later finds its line written already.
TEST(UndoSafety, SignalAtEveryOperation) {
  const FileConversion& c = driver::kHatchConversion;
  // The operations of a clean run, its lines sent nowhere.
  const auto clean = [&] {
    Converted f(c, OldFile(FileKind::Hatch));
    PrepareUndo();
    const int saved = ::dup(1);
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, 1);
    const auto ops = OperationsOf([&] { driver::RunUndo(f.dir.ConfigDir(), false); });
    ::dup2(saved, 1);
    ::close(saved);
    ::close(sink);
    EXPECT_EQ(Snapshot(f.dir.Path()), f.before);
    return ops;
  }();
  const int replace = NthOperation(clean, "FileReplace");
  const int flush = NthOperation(clean, "SyncDirectory");
  ASSERT_GT(replace, 0);
  ASSERT_GT(flush, replace);
  for (int nth = 1; nth <= static_cast<int>(clean.size()); ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth) + " " + clean[nth - 1].op);
    Converted f(c, OldFile(FileKind::Hatch));
    PrepareUndo();
    g_configDir = f.dir.ConfigDir();
    TempDir out;
    const std::string errPath = (out / "err").string();
    const std::string outPath = (out / "out").string();
    const int status = RunInChild([&] {
      ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      platform::InjectFileAction(nth, &RaiseTerm);
      platform::RunProgram(&RunUndoInChild, 0, nullptr);
    });
    EXPECT_EQ(status, 1000 + SIGTERM);
    const Bytes err = ReadBytes(errPath);
    const Bytes lines = ReadBytes(outPath);
    const std::string errText(err.begin(), err.end());
    const std::string outText(lines.begin(), lines.end());
    if (nth < replace) {
      EXPECT_EQ(WithoutLeftLock(Snapshot(f.dir.Path())), f.converted);
      EXPECT_EQ(errText, "");
    } else {
      EXPECT_EQ(WithoutLeftLock(Snapshot(f.dir.Path())), f.before);
      EXPECT_EQ(outText.rfind("restored hatch.tvn from hatch.bak\n", 0), 0u) << outText;
      EXPECT_EQ(errText,
                nth <= flush ? "tolupd: interrupted; restored hatch.tvn from hatch.bak\n" : "");
    }
  }
}

// A run that holds the directory's conversion lock is waited for: nothing
// changes while it holds it, the waiting is said on standard error, and
// the file is put back once the lock is given back.
TEST(UndoSafety, WaitsForTheConversionLock) {
  const FileConversion& c = driver::kHatchConversion;
  Converted f(c, OldFile(FileKind::Hatch));
  platform::DirLock lock;
  ASSERT_EQ(lock.Try(f.dir.Path().string()), platform::DirLock::Outcome::Taken);
  TempDir out;
  const std::string errPath = (out / "err").string();
  g_conversion = &c;
  g_configDir = f.dir.ConfigDir();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    lock.Release();  // the child's copy; the parent's descriptor still holds it
    platform::RunProgram(&UndoInChild, 0, nullptr);
  }
  ASSERT_GT(child, 0);
  // Until the waiting line appears, the child has not reached the lock.
  std::string text;
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const Bytes err = ReadBytes(errPath);
    text.assign(err.begin(), err.end());
  }
  EXPECT_EQ(text, driver::kLockWaitingLine);
  // The directory holds the lock's file while the lock is held.
  EXPECT_EQ(WithoutLeftLock(Snapshot(f.dir.Path())), f.converted);
  lock.Release();
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Snapshot(f.dir.Path()), f.before);
}

// A converted file that another process has open (TOLVEN running) is not
// replaced under it, nor is a backup that another process has open renamed
// away from it, in the dry run neither.
TEST(UndoSafety, FileOpenElsewhereIsLeftAlone) {
  const FileConversion& c = driver::kHatchConversion;
  for (const char* held : {"hatch.tvn", "hatch.bak"}) {
    SCOPED_TRACE(held);
    Converted f(c, OldFile(FileKind::Hatch));
    if (!LeasesWork(f.dir.Path())) GTEST_SKIP() << "no write leases here";
    const int holder = ::open((f.dir / held).c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    for (const bool dryRun : {true, false}) {
      const driver::UndoOutcome o = driver::UndoFile(c, f.dir.ConfigDir(), dryRun);
      EXPECT_EQ(o.Line, "hatch.tvn: not undone: share violation");
      EXPECT_TRUE(o.Refused);
    }
    ::close(holder);
    EXPECT_EQ(Snapshot(f.dir.Path()), f.converted);
  }
}

// The restored file is the original file itself: its permission bits,
// owner, modification time and identity, and a symbolic link is a
// symbolic link again.
TEST(UndoSafety, TheOriginalFileComesBack) {
  const FileConversion& c = driver::kHatchConversion;
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {0600, 0640, 0444}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    WriteBytes(dir / "hatch.tvn", OldFile(FileKind::Hatch));
    ASSERT_EQ(::chmod((dir / "hatch.tvn").c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(::chown((dir / "hatch.tvn").c_str(), 12345, 23456), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat((dir / "hatch.tvn").c_str(), &before), 0);
    Convert(dir, c);
    const driver::UndoOutcome o = driver::UndoFile(c, dir.ConfigDir(), false);
    EXPECT_EQ(o.Line, "restored hatch.tvn from hatch.bak");
    struct stat after;
    ASSERT_EQ(::stat((dir / "hatch.tvn").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(fs::exists(dir / "hatch.bak"));
  }
  TempDir dir;
  TempDir elsewhere;
  WriteBytes(elsewhere / "private.dat", OldFile(FileKind::Hatch));
  fs::create_symlink(elsewhere / "private.dat", dir / "hatch.tvn");
  Convert(dir, c);
  ASSERT_FALSE(fs::is_symlink(dir / "hatch.tvn"));
  EXPECT_EQ(driver::UndoFile(c, dir.ConfigDir(), false).Line, "restored hatch.tvn from hatch.bak");
  EXPECT_TRUE(fs::is_symlink(dir / "hatch.tvn"));
  EXPECT_EQ(fs::read_symlink(dir / "hatch.tvn"), elsewhere / "private.dat");
  EXPECT_EQ(ReadBytes(elsewhere / "private.dat"), OldFile(FileKind::Hatch));
}

// Run as an ordinary user (a child that gives up root): a directory the
// user may not write, another user's file in a sticky directory, a
// read-only file system (the seam's answer injected), a backup the user may
// not read, and a converted file the user may not read (the conversion's
// words) each give a line and leave everything as it was; the dry run says
// the same line with the same status. A replace refused though the rights
// allow it (a holder the probes did not see) is the conversion's share
// violation too; the dry run makes no replace.
int g_refuseAt = 0;  // the undo's operation to refuse, in the child
TEST(UndoSafety, MissingRightsGiveALineAndNoChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const FileConversion& c = driver::kHatchConversion;
  struct Case {
    const char* Name;
    void (*Setup)(const TempDir&);
    const char* Refuse;  // an operation that answers 5 (FileCheckReplace: a read-only file system)
    std::string Line;
  };
  const auto userOwnsTheDirectory = [](const TempDir& d) {
    ASSERT_EQ(::chown(d.Path().c_str(), 65534, 65534), 0);
  };
  const Case cases[] = {
      {"a directory of another user",
       [](const TempDir& d) { ASSERT_EQ(::chmod(d.Path().c_str(), 0755), 0); }, nullptr,
       "hatch.tvn: not undone: File access denied"},
      {"another user's file in a sticky directory",
       [](const TempDir& d) { ASSERT_EQ(::chmod(d.Path().c_str(), 01777), 0); }, nullptr,
       "hatch.tvn: not undone: File access denied"},
      {"a read-only file system", userOwnsTheDirectory, "FileCheckReplace",
       "hatch.tvn: not undone: File access denied"},
      {"the replace refused", userOwnsTheDirectory, "FileReplace",
       "hatch.tvn: not undone: share violation"},
      {"a backup the user may not read",
       [](const TempDir& d) {
         ASSERT_EQ(::chown(d.Path().c_str(), 65534, 65534), 0);
         ASSERT_EQ(::chmod((d / "hatch.bak").c_str(), 0600), 0);
       },
       nullptr, "hatch.tvn: not undone: hatch.bak cannot be read (File access denied)"},
      {"a converted file the user may not read",
       [](const TempDir& d) {
         ASSERT_EQ(::chown(d.Path().c_str(), 65534, 65534), 0);
         ASSERT_EQ(::chmod((d / "hatch.tvn").c_str(), 0600), 0);
       },
       nullptr, "hatch.tvn: not undone: share violation"},
  };
  for (const Case& k : cases) {
    for (const bool dryRun : {true, false}) {
      SCOPED_TRACE(std::string(k.Name) + (dryRun ? ", dry run" : ""));
      Converted f(c, OldFile(FileKind::Hatch));
      k.Setup(f.dir);
      const Snap setUp = Snapshot(f.dir.Path());
      g_refuseAt = 0;
      if (k.Refuse != nullptr) {
        Converted copy(c, OldFile(FileKind::Hatch));
        PrepareUndo();
        g_refuseAt = NthOperation(
            OperationsOf([&] { driver::UndoFile(c, copy.dir.ConfigDir(), dryRun); }), k.Refuse);
        if (g_refuseAt == 0 && dryRun) continue;  // a step the dry run does not make
        ASSERT_GT(g_refuseAt, 0);
      }
      TempDir out;
      ASSERT_EQ(::chmod(out.Path().c_str(), 0777), 0);
      const std::string outPath = (out / "out").string();
      g_configDir = f.dir.ConfigDir();
      g_dryRun = dryRun;
      const int status = RunInChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        if (g_refuseAt > 0) platform::InjectFileFailure(g_refuseAt, 5);  // access denied
        platform::RunProgram(&RunUndoInChild, 0, nullptr);
      });
      g_dryRun = false;
      EXPECT_EQ(status, 1);
      const Bytes got = ReadBytes(outPath);
      const std::string text(got.begin(), got.end());
      EXPECT_EQ(text.substr(0, text.find('\n')), k.Line) << text;
      EXPECT_EQ(Snapshot(f.dir.Path()), setUp);
    }
  }
}

// Through the program: a sample converted by a piped batch run, the dry
// run of the undo (nothing changes), the undo (the sample as it was), and
// a second undo with a file edited after a new conversion (exit status 1).
TEST(UndoProgram, DryRunThenUndoOfABatchRun) {
  TempDir work;
  const fs::path cfg = work / "cfg";
  const fs::path pristine = work / "pristine";
  const std::string mk = Quote(TOLUPD_MKSAMPLE) + " ";
  ASSERT_EQ(Shell(mk + Quote(cfg.string()) + " >/dev/null").Status, 0);
  ASSERT_EQ(Shell(mk + Quote(pristine.string()) + " >/dev/null").Status, 0);
  const std::string tolupd = "timeout -s KILL 60 " + Quote(TOLUPD_BINARY) + " ";
  const std::string d = Quote(cfg.string() + "/");
  ASSERT_EQ(
      Shell("printf 'y\\n\\n\\n\\n\\n\\n\\n\\n' | " + tolupd + "/FORCE " + d + " >/dev/null 2>&1")
          .Status,
      0);
  const Snap converted = Snapshot(cfg);
  ASSERT_EQ(converted.size(), 10u);

  const Output dry = Shell(tolupd + "--undo --dry-run " + d + " </dev/null 2>&1");
  EXPECT_EQ(dry.Status, 0);
  EXPECT_EQ(dry.Text,
            "would restore hatch.tvn from hatch.bak\n"
            "would restore MGICFILE.TVN from MGICFILE.BAK\n"
            "would restore fareas.tvn from fareas.bak\n"
            "would restore grpfile.tvn from grpfile.bak\n"
            "would restore nodefile.tvn from nodefile.bak\n");
  EXPECT_EQ(Snapshot(cfg), converted);

  const Output undo = Shell(tolupd + "--undo " + d + " </dev/null 2>&1");
  EXPECT_EQ(undo.Status, 0);
  EXPECT_EQ(undo.Text,
            "restored hatch.tvn from hatch.bak\n"
            "restored MGICFILE.TVN from MGICFILE.BAK\n"
            "restored fareas.tvn from fareas.bak\n"
            "restored grpfile.tvn from grpfile.bak\n"
            "restored nodefile.tvn from nodefile.bak\n");
  EXPECT_EQ(Snapshot(cfg), Snapshot(pristine));

  // Without DIR: $TOLVEN. The hatch file converted again and edited.
  ASSERT_EQ(
      Shell("printf 'y\\n\\n\\n\\n\\n\\n\\n\\n' | " + tolupd + "/FORCE " + d + " >/dev/null 2>&1")
          .Status,
      0);
  Bytes hatch = ReadBytes(cfg / "hatch.tvn");
  hatch[1] ^= 1;
  WriteBytes(cfg / "hatch.tvn", hatch);
  const Output refused =
      Shell("TOLVEN=" + Quote(cfg.string()) + " " + tolupd + "--undo </dev/null 2>/dev/null");
  EXPECT_EQ(refused.Status, 1);
  EXPECT_EQ(refused.Text.substr(0, refused.Text.find('\n')),
            "hatch.tvn: not undone: no backup converts to the present file (changed since the "
            "conversion?)");
  EXPECT_NE(refused.Text.find("restored nodefile.tvn from nodefile.bak\n"), std::string::npos);
}

}  // namespace
