// Ordinary obstacles end in the file's box with nothing changed, and the
// run goes on: a file held by another process, a file this user may not
// read, a directory this user may not change, another user's file in a
// sticky directory or under the protected-link rules, a read-only file
// system. The dry run reports each of them as the conversion does. The
// permission cases run in a child that has given up root's rights.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "base/run_errors.h"
#include "driver/check.h"
#include "driver/convert.h"
#include "driver/state.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "support/leases.h"
#include "tools/sample.h"

namespace {

using test_support::LeasesWork;
using namespace drivertest;
using formats::FileKind;
using Snap = std::map<std::string, Bytes>;

constexpr uint32_t kSeed = 2121;
constexpr uid_t kOperator = 65534;  // the user the permission cases run as
constexpr uid_t kOther = 12345;     // another user, owner of files and directories

const driver::FileConversion& kHatch = driver::kHatchConversion;

// Holder: another process that has a file open (and, `exclusive`, locked)
// until the holder goes.
class Holder : public ChildHolder {
 public:
  Holder(const fs::path& file, int flags, bool exclusive)
      : ChildHolder([=] {
          const int fd = ::open(file.c_str(), flags);
          return fd >= 0 && (!exclusive || ::flock(fd, LOCK_EX) == 0);
        }) {}
  bool Opened() const { return Holds(); }
};

void Own(const fs::path& p, uid_t uid, mode_t mode) {
  ASSERT_EQ(::chown(p.c_str(), uid, uid), 0) << p;
  ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

// A configuration directory cfg/ inside a scratch directory that every
// user may pass through, with an old hatch file and a bystander.
struct Fixture {
  TempDir root;
  fs::path cfg;
  Bytes old;
  Fixture() : cfg(root / "cfg"), old(formats::SampleOldFile(FileKind::Hatch, kSeed, 3)) {
    ::chmod(root.Path().c_str(), 0755);
    fs::create_directory(cfg);
    WriteBytes(cfg / "hatch.tvn", old);
    WriteBytes(cfg / "other.dat", {1, 2, 3});
  }
  std::string ConfigDir() const { return cfg.string() + "/"; }
};

enum class Ends { ShareViolation, TooManyBackups, Converted };

// How the code under test is run for a row: as root or as kOperator, with
// ConfigDir, and with a step run first in the child (links switched off, a
// failure injected, the current directory changed).
struct Run {
  bool dropRights = false;
  bool emptyConfigDir = false;  // ConfigDir "", run in cfg/ itself
  std::function<void()> inChild = {};
};

// What a child reported: its exit status and the box lines, or the dry
// run's status and output.
struct Seen {
  int status = -1;
  std::string text;
};

// InChild(): runs `body` in a forked child with the rights and directory
// of `run`; what the body writes to the descriptor it is given comes back
// with the exit status. The child ends by itself within a minute.
Seen InChild(const Fixture& f, const Run& run, const std::function<int(int)>& body) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const int status = RunInChild([&] {
    ::close(out[0]);
    ::alarm(60);
    if (run.emptyConfigDir && ::chdir(f.cfg.c_str()) != 0) ::_exit(98);
    if (run.dropRights && (::setgid(kOperator) != 0 || ::setuid(kOperator) != 0)) ::_exit(99);
    if (run.inChild) run.inChild();
    ::_exit(body(out[1]));
  });
  ::close(out[1]);
  Seen seen;
  seen.status = status;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) seen.text.append(buf, n);
  ::close(out[0]);
  return seen;
}

int g_boxOut = -1;
platform::MemoryDevice* g_dev = nullptr;

// The conversion of the child, through the run-time support (so an
// unhandled failure shows as exit 217); the lines of every box shown go
// to g_boxOut, one per line, a blank line after each box.
int ConvertAndTell(int, char**) {
  driver::ConvertFile(kHatch);
  const std::string text = ShownBoxesText(*g_dev);
  if (::write(g_boxOut, text.data(), text.size()) < 0) return 97;
  return 0;
}

Seen Convert(const Fixture& f, const Run& run) {
  platform::MemoryDevice& dev = FreshConsole();
  dev.PushKeys("\r\r\r");
  g_dev = &dev;
  driver::State().ConfigDir = run.emptyConfigDir ? "" : f.ConfigDir();
  return InChild(f, run, [](int fd) {
    g_boxOut = fd;
    platform::RunProgram(&ConvertAndTell, 0, nullptr);
    return 96;  // not reached
  });
}

Seen Check(const Fixture& f, const Run& run) {
  const std::string dir = run.emptyConfigDir ? "" : f.ConfigDir();
  return InChild(f, run, [&dir](int fd) {
    std::string out;
    const int status = driver::CheckDirectory(dir, out);
    if (::write(fd, out.data(), out.size()) < 0) return 97;
    return status;
  });
}

std::string BoxText(Ends ends, const std::string& path) {
  switch (ends) {
    case Ends::ShareViolation:
      return path + "\nshare violation\n\n";
    case Ends::TooManyBackups:
      return "Too many backup files for\n" + path + "\n\n";
    case Ends::Converted:
      break;
  }
  return "Update procedure completed\n\nPlease run TOLCFG Index to complete\nupdate procedure\n\n";
}

// ExpectRow(): the dry run first, then the conversion, each in a child as
// `run` says: the box, the directory afterwards (as before, byte for byte
// and name for name, or converted with nothing else beside it), the exit
// status (never 217), and the dry run's line and status.
void ExpectRow(const Fixture& f, const Run& run, Ends ends, const std::string& checkSays) {
  const Snap before = Snapshot(f.cfg);
  Run dry = run;
  dry.inChild = nullptr;  // the conversion's steps: the dry run makes none of them
  const Seen check = Check(f, dry);
  EXPECT_EQ(check.status, ends == Ends::Converted ? 0 : 1) << check.text;
  const std::string dir = run.emptyConfigDir ? "" : f.ConfigDir();
  EXPECT_EQ(check.text.rfind(dir + "hatch.tvn: " + checkSays, 0), 0u) << check.text;
  EXPECT_EQ(Snapshot(f.cfg), before) << "the dry run changed the directory";

  const Seen seen = Convert(f, run);
  EXPECT_EQ(seen.status, 0);
  EXPECT_EQ(seen.text, BoxText(ends, dir + "HATCH.TVN"));
  const Snap after = Snapshot(f.cfg);
  if (ends != Ends::Converted) {
    EXPECT_EQ(after, before);
    return;
  }
  EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.bak", "hatch.tvn", "other.dat"}));
  EXPECT_EQ(after.at("hatch.bak"), f.old);
  EXPECT_EQ(after.at("hatch.tvn"), ExpectedNewFile(kHatch, f.old));
}

const std::string kWould = "would be converted: 3 records, 642 bytes to 726 bytes, backup ";
const std::string kMayNot =
    "may not be replaced by this user here (the directory's rights, its sticky bit or a "
    "read-only file system)";

// The number of the first operation called `op` in a clean conversion of
// a copy of the fixture (or, with `check`, in a dry run of it).
int OperationOf(std::string_view op, bool check = false, std::string_view file = {}) {
  Fixture copy;
  FreshConsole().PushKeys("\r");
  driver::State().ConfigDir = copy.ConfigDir();
  const auto ops = OperationsOf([&] {
    if (check) {
      std::string out;
      driver::CheckDirectory(copy.ConfigDir(), out);
    } else {
      driver::ConvertHatch();
    }
  });
  return NthOperation(ops, op, 1, file);
}

std::unique_ptr<Holder> g_lateHolder;
const fs::path* g_lateFile = nullptr;
void HoldLate() {
  g_lateHolder = std::make_unique<Holder>(*g_lateFile, O_RDONLY, false);
}

TEST(Obstacles, EachEndsInItsBoxAndTheDryRunSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make other users' files and to drop rights";
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "held exclusively (read and write, locked) by another process"
                           : "held for reading by another process");
    Fixture f;
    if (!LeasesWork(f.cfg)) {
      std::cerr << "[ SKIPPED ROW ] no write leases on this file system: holders cannot be seen\n";
      continue;
    }
    Holder h(f.cfg / "hatch.tvn", exclusive ? O_RDWR : O_RDONLY, exclusive);
    ASSERT_TRUE(h.Opened());
    ExpectRow(f, {}, Ends::ShareViolation, "share violation: another program has it open");
  }
  {
    SCOPED_TRACE("another user's file this user may not read");
    Fixture f;
    Own(f.cfg, kOperator, 0755);
    Own(f.cfg / "hatch.tvn", kOther, 0600);
    ExpectRow(f, {true}, Ends::ShareViolation,
              "share violation: it may not be opened for reading (access denied, or held "
              "exclusively)");
  }
  {
    SCOPED_TRACE("held by another process from the swap on");
    Fixture f;
    const int replace = OperationOf("FileReplace");
    ASSERT_GT(replace, 0);
    static fs::path file;
    file = f.cfg / "hatch.tvn";
    g_lateFile = &file;
    ExpectRow(f, {false, false, [replace] { platform::InjectFileAction(replace, &HoldLate); }},
              Ends::Converted, kWould + f.ConfigDir() + "hatch.bak");
  }
  {
    SCOPED_TRACE("a file system without links");
    Fixture f;
    ExpectRow(f, {false, false, [] { platform::SetHardLinksForTest(false); }}, Ends::Converted,
              kWould + f.ConfigDir() + "hatch.bak");
  }
  {
    SCOPED_TRACE("a directory this user may not write");
    Fixture f;
    Own(f.cfg, kOther, 0755);
    Own(f.cfg / "hatch.tvn", kOther, 0644);
    ExpectRow(f, {true}, Ends::TooManyBackups, kMayNot);
  }
  {
    SCOPED_TRACE("another user's file that this user may write, in a sticky directory");
    Fixture f;
    Own(f.cfg, 0, 01777);
    Own(f.cfg / "hatch.tvn", kOther, 0666);
    ExpectRow(f, {true}, Ends::TooManyBackups, kMayNot);
  }
  {
    SCOPED_TRACE("another user's file under the protected-link rules, in a sticky directory");
    Fixture f;
    Own(f.cfg, 0, 01777);
    Own(f.cfg / "hatch.tvn", kOther, 0644);
    ExpectRow(f, {true}, Ends::TooManyBackups, kMayNot);
  }
  {
    // The link is refused (the file is another user's and not writable by
    // this one), the rename path does the rest.
    SCOPED_TRACE("another user's file under the protected-link rules, in this user's directory");
    Fixture f;
    Own(f.cfg, kOperator, 0755);
    Own(f.cfg / "hatch.tvn", kOther, 0644);
    ExpectRow(f, {true}, Ends::Converted, kWould + f.ConfigDir() + "hatch.bak");
    struct stat st;
    ASSERT_EQ(::stat((f.cfg / "hatch.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    ASSERT_EQ(::stat((f.cfg / "hatch.tvn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
  {
    SCOPED_TRACE("a read-only file system (the seam's answer injected)");
    Fixture f;
    const int run = OperationOf("FileCheckReplace");
    const int check = OperationOf("FileCheckReplace", true);
    ASSERT_GT(run, 0);
    ASSERT_GT(check, 0);
    // The dry run's child and the conversion's child each get the failure
    // at their own operation.
    const Snap before = Snapshot(f.cfg);
    const Seen dry = Check(
        f, {false, false,
            [check] { platform::InjectFileFailure(check, platform::run_error::kAccessDenied); }});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.text.rfind(f.ConfigDir() + "hatch.tvn: " + kMayNot, 0), 0u) << dry.text;
    const Seen seen = Convert(
        f, {false, false,
            [run] { platform::InjectFileFailure(run, platform::run_error::kAccessDenied); }});
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.text, BoxText(Ends::TooManyBackups, f.ConfigDir() + "HATCH.TVN"));
    EXPECT_EQ(Snapshot(f.cfg), before);
  }
  for (const int code : {platform::run_error::kAccessDenied, platform::run_error::kDiskWrite}) {
    // The search of the first backup name fails (injected) with another
    // result than "not found": the name may be taken, so the next is used.
    SCOPED_TRACE("the search of hatch.bak fails with " + std::to_string(code));
    Fixture f;
    const int run = OperationOf("FindEntry", false, "hatch.bak");
    const int check = OperationOf("FindEntry", true, "hatch.bak");
    ASSERT_GT(run, 0);
    ASSERT_GT(check, 0);
    const Seen dry =
        Check(f, {false, false, [check, code] { platform::InjectFileFailure(check, code); }});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(
        dry.text.rfind(f.ConfigDir() + "hatch.tvn: " + kWould + f.ConfigDir() + "hatch.ba1", 0), 0u)
        << dry.text;
    const Seen seen =
        Convert(f, {false, false, [run, code] { platform::InjectFileFailure(run, code); }});
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.text, BoxText(Ends::Converted, ""));
    const Snap after = Snapshot(f.cfg);
    EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.ba1", "hatch.tvn", "other.dat"}));
    EXPECT_EQ(after.at("hatch.ba1"), f.old);
  }
  {
    SCOPED_TRACE("empty ConfigDir: the current directory, with a read-only file");
    Fixture f;
    ::chmod((f.cfg / "hatch.tvn").c_str(), 0444);
    ExpectRow(f, {false, true}, Ends::Converted, kWould + "hatch.bak");
    struct stat st;
    ASSERT_EQ(::stat((f.cfg / "hatch.tvn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(::stat((f.cfg / "hatch.bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
  }
  {
    SCOPED_TRACE("empty ConfigDir: a current directory this user may not write");
    Fixture f;
    Own(f.cfg, kOther, 0755);
    ExpectRow(f, {true, true}, Ends::TooManyBackups, kMayNot);
  }
  g_lateHolder.reset();
}

// A real read-only file system: a tmpfs mounted read-only.
TEST(Obstacles, ReadOnlyFileSystem) {
  Fixture f;
  if (::mount("tmpfs", f.cfg.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root and mount rights): errno " << errno;
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{f.cfg};
  WriteBytes(f.cfg / "hatch.tvn", f.old);
  WriteBytes(f.cfg / "other.dat", {1, 2, 3});
  if (::mount(nullptr, f.cfg.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "cannot remount the tmpfs read-only here: errno " << errno;
  ExpectRow(f, {}, Ends::TooManyBackups, kMayNot);
  // Root is refused alike, and so is an ordinary user.
  ExpectRow(f, {true}, Ends::TooManyBackups, kMayNot);
}

// The rule at each kind of step, with a failure injected: before the first
// change a refusal (5) of the open is a share violation and of the check
// for the right to replace "Too many backup files"; after it, a refused
// replacement is taken back and shown as a share violation. A disk error
// (101) at the same steps still ends the run, the directory as it was.
TEST(Obstacles, RefusalsAreBoxesAndDiskErrorsEndTheRun) {
  using platform::run_error::kAccessDenied;
  using platform::run_error::kDiskWrite;
  struct Case {
    const char* op;
    int code;
    std::optional<Ends> ends;  // none: the failure is raised
  };
  const Case cases[] = {
      {"FileOpenToReplace", kAccessDenied, Ends::ShareViolation},
      {"FileOpenToReplace", kDiskWrite, std::nullopt},
      {"FileCheckReplace", kAccessDenied, Ends::TooManyBackups},
      {"FileCheckReplace", kDiskWrite, std::nullopt},
      {"FileReplace", kAccessDenied, Ends::ShareViolation},
      {"FileReplace", kDiskWrite, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " fails with " + std::to_string(c.code));
    const int nth = OperationOf(c.op);
    ASSERT_GT(nth, 0);
    Fixture f;
    const Snap before = Snapshot(f.cfg);
    platform::MemoryDevice& dev = FreshConsole();
    dev.PushKeys("\r");
    driver::State().ConfigDir = f.ConfigDir();
    platform::InjectFileFailure(nth, c.code);
    bool raised = false;
    try {
      driver::ConvertHatch();
    } catch (const platform::IoFailure& failure) {
      raised = true;
      EXPECT_EQ(failure.Code(), c.code);
      EXPECT_EQ(failure.Detail(), f.ConfigDir() + "hatch.tvn was left as it was");
    }
    platform::InjectFileFailure(0, 0);
    platform::DropIoResult();
    EXPECT_EQ(Snapshot(f.cfg), before);
    EXPECT_FALSE(driver::State().FilesConverted);
    EXPECT_EQ(raised, !c.ends.has_value());
    std::string boxes;
    for (const ShownBox& b : BoxesShown(dev)) {
      for (const std::string& l : b.Lines) boxes += l + "\n";
      boxes += "\n";
    }
    EXPECT_EQ(boxes, c.ends ? BoxText(*c.ends, f.ConfigDir() + "HATCH.TVN") : "");
  }
}

// After the first change, a step refused with access denied whose undo
// then cannot finish either (the undo's next step refused too) is a
// run-time failure that says what is left and where the original is, never
// the "share violation" box with "left as it was": the directory is not
// as it was.
TEST(Obstacles, ARefusalWhoseUndoCannotFinishEndsTheRun) {
  const platform::FaultInjectionScope hooksOff;  // links back on, on every path
  using platform::run_error::kAccessDenied;
  const struct {
    const char* op;  // refused; the undo's first step after it is refused too
    int k;           // which of the operations of that name (the tmp file's own
                     // rename to its ready name comes first without links)
    bool links;
    const char* left;      // what the report says is left
    const char* original;  // the name under which the original bytes stand
  } cases[] = {
      {"FileReplace", 1, true, "the unfinished @hatch.tvn.tolupd-tmp-", "hatch.tvn"},
      {"FileRenameNew", 2, false, "the original is in @hatch.bak", "hatch.bak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.links ? ", links" : ", no links"));
    const int nth = [&] {
      Fixture copy;
      FreshConsole().PushKeys("\r");
      driver::State().ConfigDir = copy.ConfigDir();
      platform::SetHardLinksForTest(c.links);
      return NthOperation(OperationsOf([] { driver::ConvertHatch(); }), c.op, c.k);
    }();
    ASSERT_GT(nth, 0);
    Fixture f;
    platform::MemoryDevice& dev = FreshConsole();
    dev.PushKeys("\r");
    driver::State().ConfigDir = f.ConfigDir();
    driver::State().FilesConverted = false;
    platform::SetHardLinksForTest(c.links);
    platform::InjectFileFailures({nth, nth + 1}, kAccessDenied);
    std::string detail = "(not raised)";
    try {
      driver::ConvertHatch();
    } catch (const platform::IoFailure& failure) {
      EXPECT_EQ(failure.Code(), kAccessDenied);
      detail = failure.Detail();
    }
    platform::InjectFileFailures({}, 0);
    platform::DropIoResult();
    std::string left = c.left;
    left.replace(left.find('@'), 1, f.ConfigDir());
    EXPECT_EQ(detail.rfind("the undo did not finish: ", 0), 0u) << detail;
    EXPECT_NE(detail.find(left), std::string::npos) << detail;
    EXPECT_TRUE(BoxesShown(dev).empty()) << "a box for a directory that is not as it was";
    EXPECT_FALSE(driver::State().FilesConverted);
    EXPECT_EQ(Snapshot(f.cfg).at(c.original), f.old);
  }
}

// A refusal (5) at any one file operation of a conversion, in each way of
// making the backup, never ends the run: the file is converted (under
// another backup name where that one was refused) or left exactly as it
// was, with a box, and FilesConverted says which.
TEST(Obstacles, RefusalAtAnyOperationNeverEndsTheRun) {
  const platform::FaultInjectionScope hooksOff;  // links back on, on every path
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "links" : "no links");
    std::vector<platform::FileOperation> clean;
    {
      Fixture f;
      FreshConsole().PushKeys("\r");
      driver::State().ConfigDir = f.ConfigDir();
      platform::SetHardLinksForTest(links);
      clean = OperationsOf([] { driver::ConvertHatch(); });
    }
    for (int nth = 1; nth <= static_cast<int>(clean.size()); ++nth) {
      SCOPED_TRACE(std::to_string(nth) + " " + clean[nth - 1].op + " " + clean[nth - 1].file);
      Fixture f;
      const Snap before = Snapshot(f.cfg);
      platform::MemoryDevice& dev = FreshConsole();
      dev.PushKeys("\r\r");
      driver::State().ConfigDir = f.ConfigDir();
      driver::State().CopyBlockBytes = 1;
      platform::SetHardLinksForTest(links);
      platform::InjectFileFailure(nth, platform::run_error::kAccessDenied);
      EXPECT_NO_THROW(driver::ConvertHatch());
      platform::InjectFileFailure(0, 0);
      platform::DropIoResult();
      EXPECT_EQ(BoxesShown(dev).size(), 1u);
      const Snap after = Snapshot(f.cfg);
      EXPECT_EQ(driver::State().FilesConverted, after != before);
      if (after == before) continue;
      EXPECT_EQ(after.size(), 3u);
      EXPECT_EQ(after.at("hatch.tvn"), ExpectedNewFile(kHatch, f.old));
      EXPECT_EQ(after.at("other.dat"), (Bytes{1, 2, 3}));
      std::string backup;
      for (const auto& [name, bytes] : after)
        if (name.rfind("hatch.ba", 0) == 0) backup = name;
      ASSERT_FALSE(backup.empty());
      EXPECT_EQ(after.at(backup), f.old);
    }
  }
}

// A file that is not the one judged any more when it is opened or read:
// rewritten in place with the same size and other bytes (while it is read,
// or between the judgement and the open), or another old-layout file of the
// same size renamed over its name between the judgement and the open. The
// conversion is taken back or never starts, the "share violation" box is
// shown, the file under the name keeps its bytes, no closing instructions
// follow; the dry run says the file changed.
const fs::path* g_rewrite = nullptr;
Bytes g_rewritten;
void RewriteInPlace() {
  const int fd = ::open(g_rewrite->c_str(), O_WRONLY);
  if (fd < 0) return;
  if (::pwrite(fd, g_rewritten.data(), g_rewritten.size(), 0) < 0) {
  }
  ::close(fd);
}
// The other file bears the same write time as the one judged: only its
// identity tells them apart.
void RenameAnotherOver() {
  const fs::path other = g_rewrite->parent_path() / "elsewhere.tvn";
  WriteBytes(other, g_rewritten);
  struct stat judged;
  if (::stat(g_rewrite->c_str(), &judged) != 0) return;
  const struct timespec same[2] = {judged.st_atim, judged.st_mtim};
  ::utimensat(AT_FDCWD, other.c_str(), same, 0);
  ::rename(other.c_str(), g_rewrite->c_str());
}

TEST(Obstacles, FileChangedSinceItWasJudged) {
  const platform::FaultInjectionScope hooksOff;  // links back on, on every path
  const struct {
    const char* what;
    const char* op;  // the operation at whose start the file changes
    int nth;
    void (*change)();
  } cases[] = {
      {"rewritten with the same size while it is read", "FileRead", 2, &RewriteInPlace},
      {"rewritten with the same size before it is opened", "FileOpenToReplace", 1, &RewriteInPlace},
      {"another file of the same size renamed over it before it is opened", "FileOpenToReplace", 1,
       &RenameAnotherOver},
  };
  for (const auto& c : cases) {
    for (const bool links : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (links ? ", links" : ", no links"));
      Fixture f;
      const fs::path file = f.cfg / "hatch.tvn";
      // Written a while ago, as a configuration file is: the rewrite shows
      // in the write time even where the clock ticks coarsely.
      const struct timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
      g_rewrite = &file;
      g_rewritten = formats::SampleOldFile(FileKind::Hatch, kSeed + 1, 3);
      ASSERT_EQ(g_rewritten.size(), f.old.size());
      ASSERT_NE(g_rewritten, f.old);

      platform::SetHardLinksForTest(links);
      const auto ops = [&] {
        Fixture copy;
        FreshConsole().PushKeys("\r");
        driver::State().ConfigDir = copy.ConfigDir();
        driver::State().CopyBlockBytes = 1;
        return OperationsOf([] { driver::ConvertHatch(); });
      }();
      const int at = NthOperation(ops, c.op, c.nth);
      ASSERT_GT(at, 0);
      platform::MemoryDevice& shown = FreshConsole();
      shown.PushKeys("\r");
      driver::State().ConfigDir = f.ConfigDir();
      driver::State().CopyBlockBytes = 1;
      driver::State().FilesConverted = false;
      platform::InjectFileAction(at, c.change);
      driver::ConvertHatch();
      platform::InjectFileAction(0, nullptr);

      const Snap after = Snapshot(f.cfg);
      EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.tvn", "other.dat"}));
      EXPECT_EQ(after.at("hatch.tvn"), g_rewritten);
      EXPECT_FALSE(driver::State().FilesConverted);
      const auto boxes = BoxesShown(shown);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].Lines.back(), "share violation");
    }
    if (std::string_view(c.op) == "FileRead") continue;  // the dry run reads nothing
    Fixture f;
    const fs::path file = f.cfg / "hatch.tvn";
    const struct timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
    g_rewrite = &file;
    const auto ops = [&] {
      Fixture copy;
      std::string out;
      return OperationsOf([&] { driver::CheckDirectory(copy.ConfigDir(), out); });
    }();
    const int at = NthOperation(ops, c.op, c.nth);
    ASSERT_GT(at, 0);
    std::string out;
    platform::InjectFileAction(at, c.change);
    const int status = driver::CheckDirectory(f.ConfigDir(), out);
    platform::InjectFileAction(0, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              f.ConfigDir() + "hatch.tvn: share violation: it changed while it was examined\n");
    EXPECT_EQ(Snapshot(f.cfg).at("hatch.tvn"), g_rewritten);
  }
}

}  // namespace
