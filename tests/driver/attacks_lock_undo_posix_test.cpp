// Another user of the machine who may write the configuration directory
// (a member of its group) gains nothing from the undo or the lock: a
// planted lower backup, a file or a link to a copy outside, is refused and
// the true backup restored; a lock held by someone who may only read the
// directory holds nobody up; a name planted where the lock file goes is
// never followed, removed or waited for, and a run that cannot lock says
// so and changes nothing. Three users: the directory's owner, an attacker
// in its group, and the operator (root, or the owner). Every case runs in
// children that take those users' ids, so it needs root.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "driver/check.h"
#include "driver/convert.h"
#include "driver/state.h"
#include "driver/undo.h"
#include "driver/verdict.h"
#include "driver_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using formats::FileKind;

constexpr uid_t kOwner = 12345;     // owns the directory and its files
constexpr uid_t kAttacker = 12346;  // another member of the directory's group
constexpr uid_t kReader = 65534;    // may only read the directory
constexpr gid_t kGroup = 12340;     // the directory's group
constexpr uid_t kRoot = 0;
constexpr uint32_t kSeed = 2727;

const driver::FileConversion& kHatch = driver::kHatchConversion;

// Who a child acts as: the user and, for the owner and the attacker, the
// directory's group as a supplementary group.
void BecomeUser(uid_t uid) {
  if (uid == kRoot) return;
  const gid_t groups[] = {kGroup};
  const bool member = uid == kOwner || uid == kAttacker;
  if (::setgroups(member ? 1 : 0, groups) != 0 || ::setgid(member ? kGroup : uid) != 0 ||
      ::setuid(uid) != 0)
    ::_exit(99);
}

// Entry: what a name of the directory is afterwards.
struct Entry {
  uid_t owner = 0;
  mode_t mode = 0;      // the permission bits
  char kind = '?';      // f file, l link, d directory, p FIFO
  std::string content;  // a file's bytes, a link's target
  bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << e.kind << " " << e.owner << " " << std::oct << e.mode << std::dec << " ("
            << e.content.size() << " bytes: " << e.content.substr(0, 24) << ")";
}

Listing ListingOf(const fs::path& dir) {
  Listing out;
  for (const auto& de : fs::directory_iterator(dir)) {
    struct stat st;
    if (::lstat(de.path().c_str(), &st) != 0) continue;
    Entry e;
    e.owner = st.st_uid;
    e.mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      e.content = fs::read_symlink(de.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      e.kind = 'f';
      const Bytes b = ReadBytes(de.path());
      e.content.assign(b.begin(), b.end());
    } else if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
    } else if (S_ISFIFO(st.st_mode)) {
      e.kind = 'p';
    }
    out[de.path().filename().string()] = e;
  }
  return out;
}

std::string Text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// Fixture: a scratch directory every user may pass through, holding the
// configuration directory cfg/ (the owner's, group kGroup, `mode`) and
// outside/ (root's, where an attacker's link leads).
struct Fixture {
  TempDir root;
  fs::path cfg, outside;
  Bytes old;
  explicit Fixture(mode_t mode)
      : cfg(root / "cfg"),
        outside(root / "outside"),
        old(formats::SampleOldFile(FileKind::Hatch, kSeed, 3)) {
    ::chmod(root.Path().c_str(), 0755);
    fs::create_directory(cfg);
    fs::create_directory(outside);
    Place(cfg, kOwner, kGroup, mode);
  }
  static void Place(const fs::path& p, uid_t uid, gid_t gid, mode_t mode) {
    EXPECT_EQ(::lchown(p.c_str(), uid, gid), 0) << p;
    if (!fs::is_symlink(p)) {
      EXPECT_EQ(::chmod(p.c_str(), mode), 0) << p;
    }
  }
  void File(const std::string& name, const Bytes& bytes, uid_t uid, mode_t mode) const {
    WriteBytes(cfg / name, bytes);
    Place(cfg / name, uid, kGroup, mode);
  }
  std::string ConfigDir() const { return cfg.string() + "/"; }
};

// What a child said: its exit status, standard output (or the boxes
// shown), standard error.
struct Said {
  int status = -1;
  std::string out, err;
};

// AsUser(): runs `body` in a child that acts as `uid`, its standard output
// and error caught; it ends by itself within a minute.
Said AsUser(uid_t uid, const std::function<int()>& body) {
  TempDir io;
  const std::string outPath = (io / "out").string(), errPath = (io / "err").string();
  Said said;
  said.status = RunInChild([&] {
    ::alarm(60);
    ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    BecomeUser(uid);
    ::_exit(body());
  });
  said.out = Text(ReadBytes(outPath));
  said.err = Text(ReadBytes(errPath));
  return said;
}

int UndoAndRecord(const std::string& dir, bool dryRun) {
  platform::RecordFileOperations(true);
  const int status = driver::RunUndo(dir, dryRun);
  std::string names;
  for (const platform::FileOperation& op : platform::RecordedFileOperations())
    names += op.file + "\n";
  return ::write(2, names.data(), names.size()) < 0 ? 97 : status;
}

platform::MemoryDevice* g_dev = nullptr;

// The conversion of hatch through the run-time support (an unhandled
// failure shows as 217); the lines of every box go to standard output.
int ConvertAndTell(int, char**) {
  driver::ConvertFile(kHatch);
  const std::string text = ShownBoxesText(*g_dev);
  return ::write(1, text.data(), text.size()) < 0 ? 97 : 0;
}

Said Convert(const Fixture& f, uid_t uid) {
  platform::MemoryDevice& dev = FreshConsole();
  dev.PushKeys("\r\r\r");
  g_dev = &dev;
  driver::State().ConfigDir = f.ConfigDir();
  return AsUser(uid, [] {
    platform::RunProgram(&ConvertAndTell, 0, nullptr);
    return 96;  // not reached
  });
}

std::string CompletedBox() {
  return "Update procedure completed\n\nPlease run TOLCFG Index to complete\nupdate procedure\n\n";
}

// ---------------------------------------------------------------------
// A planted lower backup before the undo.

enum class Plant { FileCopy, LinkOutside };

struct UndoRow {
  const char* what;
  mode_t dirMode;
  Plant plant;
  bool trueBackup;  // the conversion's own backup is there too
  uid_t runner;
};

constexpr UndoRow kUndoRows[] = {
    {"a copy of the attacker's, root undoes", 02775, Plant::FileCopy, true, kRoot},
    {"a link to a copy outside, root undoes", 02775, Plant::LinkOutside, true, kRoot},
    {"a copy, sticky directory, root undoes", 01775, Plant::FileCopy, true, kRoot},
    {"a link, sticky directory, root undoes", 01775, Plant::LinkOutside, true, kRoot},
    {"a copy, the owner undoes", 02775, Plant::FileCopy, true, kOwner},
    {"a link, the owner undoes", 01775, Plant::LinkOutside, true, kOwner},
    {"a copy and no true backup", 02775, Plant::FileCopy, false, kRoot},
    {"a link and no true backup", 01775, Plant::LinkOutside, false, kOwner},
};

TEST(AttacksOnTheUndo, APlantedLowerBackupIsRefusedAndTheTrueOneRestored) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  const std::string planted = driver::BackupNameAt(kHatch, 1);
  const std::string real = driver::BackupNameAt(kHatch, 2);
  for (const UndoRow& row : kUndoRows) {
    SCOPED_TRACE(row.what);
    Fixture f(row.dirMode);
    const Bytes converted = ExpectedNewFile(kHatch, f.old);
    f.File("hatch.tvn", converted, kOwner, 0640);
    if (row.trueBackup) f.File(real, f.old, kOwner, 0640);
    // The attacker's plant, made as the attacker.
    const fs::path copy = f.outside / "copy";
    WriteBytes(copy, f.old);
    Fixture::Place(f.outside, kAttacker, kAttacker, 0755);
    Fixture::Place(copy, kAttacker, kAttacker, 0644);
    const Said made = AsUser(kAttacker, [&] {
      if (row.plant == Plant::LinkOutside)
        return ::symlink(copy.c_str(), (f.cfg / planted).c_str()) == 0 ? 0 : 1;
      const int fd = ::open((f.cfg / planted).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      const bool ok =
          fd >= 0 && ::write(fd, f.old.data(), f.old.size()) == static_cast<ssize_t>(f.old.size());
      if (fd >= 0) ::close(fd);
      return ok ? 0 : 1;
    });
    ASSERT_EQ(made.status, 0);
    const Listing before = ListingOf(f.cfg);
    const Listing outsideBefore = ListingOf(f.outside);
    const std::string refusal =
        planted + " is not a backup of this conversion (owned by user 12346)";

    for (const bool dryRun : {true, false}) {
      SCOPED_TRACE(dryRun ? "dry run" : "undo");
      const Said said = AsUser(row.runner, [&] { return UndoAndRecord(f.ConfigDir(), dryRun); });
      EXPECT_NE(said.status, 217);
      const std::string line = said.out.substr(0, said.out.find('\n'));
      if (row.trueBackup) {
        EXPECT_EQ(said.status, 0) << said.out;
        EXPECT_EQ(line,
                  std::string(dryRun ? "would restore" : "restored") + " hatch.tvn from " + real);
        EXPECT_NE(said.out.find("hatch.tvn: " + refusal + ", left alone\n"), std::string::npos)
            << said.out;
      } else {
        EXPECT_EQ(said.status, 1);
        EXPECT_EQ(line, "hatch.tvn: not undone: " + refusal);
      }
      // The planted entry was never opened or followed by the file layer.
      EXPECT_EQ(said.err.find(planted), std::string::npos) << said.err;
      EXPECT_EQ(said.err.find(copy.string()), std::string::npos) << said.err;
      EXPECT_EQ(ListingOf(f.outside), outsideBefore);
    }
    Listing expected = before;
    if (row.trueBackup) {
      expected["hatch.tvn"] = before.at(real);
      expected.erase(real);
    }
    EXPECT_EQ(ListingOf(f.cfg), expected);
    // The original bytes stand under the live name (or, with no true
    // backup, the live file is as it was).
    EXPECT_EQ(ListingOf(f.cfg).at("hatch.tvn").content, Text(row.trueBackup ? f.old : converted));
  }
}

// A conversion by root of a file that was a symbolic link left root's
// link as the backup: the file's owner may take it back.
TEST(AttacksOnTheUndo, RootsLinkIsABackupForTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  Fixture f(02775);
  const fs::path original = f.outside / "hatch.tvn";
  WriteBytes(original, f.old);
  Fixture::Place(original, kOwner, kGroup, 0640);
  f.File("hatch.tvn", ExpectedNewFile(kHatch, f.old), kOwner, 0640);
  fs::create_symlink(original, f.cfg / "hatch.bak");  // root's
  const Said said = AsUser(kOwner, [&] { return driver::RunUndo(f.ConfigDir(), false); });
  EXPECT_EQ(said.status, 0);
  EXPECT_EQ(said.out.substr(0, said.out.find('\n')), "restored hatch.tvn from hatch.bak");
  EXPECT_EQ(ListingOf(f.cfg), (Listing{{"hatch.tvn", Entry{kRoot, 0777, 'l', original.string()}}}));
  EXPECT_EQ(ReadBytes(original), f.old);
}

// Another process that swaps the backup name for a copy of its own after
// the backup was judged: before it is opened (the descriptor is not the
// entry judged) or just before the rename (the name no longer holds it).
// Driven at those steps; the undo refuses, and nothing of the attacker's
// is put in place.
TEST(AttacksOnTheUndo, ABackupSwappedAfterItWasJudgedIsNotRestored) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  const std::string real = driver::BackupNameAt(kHatch, 2);
  struct Step {
    const char* op;
    bool onTheBackup;  // the k-th such operation on the backup's name, else the first
  };
  const Step steps[] = {{"FileOpenToReplace", true}, {"FileCheckReplace", false}};
  const auto prepare = [&](const Fixture& f) {
    f.File("hatch.tvn", ExpectedNewFile(kHatch, f.old), kOwner, 0640);
    f.File(real, f.old, kOwner, 0640);
    f.File("evil", f.old, kAttacker, 0666);
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.op);
    int nth = 0;
    {
      Fixture copy(02775);
      prepare(copy);
      const auto ops = OperationsOf([&] { driver::UndoFile(kHatch, copy.ConfigDir(), false); });
      nth = NthOperation(ops, step.op, 1, step.onTheBackup ? real : std::string());
      ASSERT_GT(nth, 0);
    }
    Fixture f(02775);
    prepare(f);
    static std::string from, to;
    from = (f.cfg / "evil").string();
    to = (f.cfg / real).string();
    const Said said = AsUser(kRoot, [&] {
      platform::InjectFileAction(nth, [] { ::rename(from.c_str(), to.c_str()); });
      const driver::UndoOutcome o = driver::UndoFile(kHatch, f.ConfigDir(), false);
      return ::write(1, o.Line.data(), o.Line.size()) < 0 ? 97 : o.Refused ? 1 : 0;
    });
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.out, "hatch.tvn: not undone: " + real + " was replaced while it was read");
    const Listing after = ListingOf(f.cfg);
    EXPECT_EQ(after.at("hatch.tvn").content, Text(ExpectedNewFile(kHatch, f.old)));
    EXPECT_EQ(after.at("hatch.tvn").owner, kOwner);
    EXPECT_EQ(after.at(real).owner, kAttacker) << "the swap stands, nothing of it restored";
  }
}

// ---------------------------------------------------------------------
// The lock.

// Holder: a child acting as `uid` that holds something (a lock, a
// descriptor) until it is let go.
class Holder : public ChildHolder {
 public:
  Holder(uid_t uid, const std::function<bool()>& take, const std::function<void()>& letGo = {})
      : ChildHolder(
            [=] {
              BecomeUser(uid);
              return take();
            },
            letGo) {}
};

// What a reader of the directory can try against the lock: lock the
// directory itself, and take a read lock on the lock file.
bool ReaderLocks(const fs::path& dir) {
  const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  const bool locked = d >= 0 && ::flock(d, LOCK_EX | LOCK_NB) == 0;
  const int fd = ::open((dir / "tolupd.lck").c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd >= 0) {
    struct flock fl = {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &fl);
  }
  return locked;
}

TEST(AttacksOnTheLock, OneWhoMayOnlyReadTheDirectoryHoldsNobodyUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  for (const uid_t runner : {kRoot, kOwner}) {
    SCOPED_TRACE(runner == kRoot ? "root converts" : "the owner converts");
    Fixture f(02775);
    f.File("hatch.tvn", f.old, kOwner, 0640);
    Holder reader(kReader, [&] { return ReaderLocks(f.cfg); });
    ASSERT_TRUE(reader.Holds()) << "the reader could not lock the directory";
    const Said said = Convert(f, runner);
    EXPECT_EQ(said.status, 0);
    EXPECT_EQ(said.out, CompletedBox());
    EXPECT_EQ(said.err.find("waiting"), std::string::npos) << said.err;
    const Listing after = ListingOf(f.cfg);
    EXPECT_EQ(after.size(), 2u) << "no lock file is left behind";
    EXPECT_EQ(after.at("hatch.bak").content, Text(f.old));
    EXPECT_EQ(after.at("hatch.tvn").content, Text(ExpectedNewFile(kHatch, f.old)));
  }
}

// The lock file while a run holds it: the directory's owner and group
// (also when root made it), and read and write for exactly the classes
// that may write the directory; a reader cannot open it at all, a member
// of the group may (and so may wait for it).
struct LockFileRow {
  mode_t dirMode;
  uid_t taker;
  mode_t fileMode;
  bool groupOpens;
  bool othersOpen;  // only where anyone may change the directory
};

constexpr LockFileRow kLockFileRows[] = {
    {02775, kRoot, 0660, true, false},  {02775, kOwner, 0660, true, false},
    {01775, kRoot, 0660, true, false},  {00755, kRoot, 0600, false, false},
    {00330, kOwner, 0660, true, false}, {00333, kOwner, 0666, true, true},
};

TEST(AttacksOnTheLock, TheLockFileOpensOnlyForThoseWhoMayChangeTheDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  for (const LockFileRow& row : kLockFileRows) {
    SCOPED_TRACE(std::to_string(row.dirMode) + " taken by " + std::to_string(row.taker));
    Fixture f(row.dirMode);
    platform::DirLock lock;  // taken in the holder's child
    Holder run(
        row.taker, [&] { return lock.Try(f.cfg.string()) == platform::DirLock::Outcome::Taken; },
        [&] { lock.Release(); });
    ASSERT_TRUE(run.Holds());
    struct stat st;
    ASSERT_EQ(::lstat((f.cfg / "tolupd.lck").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, row.fileMode);
    EXPECT_EQ(st.st_size, 0);
    const auto opens = [&](uid_t uid, int flags) {
      return AsUser(uid, [&] {
               const int fd = ::open((f.cfg / "tolupd.lck").c_str(), flags);
               return fd >= 0 ? 0 : 1;
             }).status == 0;
    };
    EXPECT_EQ(opens(kReader, O_RDONLY), row.othersOpen);
    EXPECT_EQ(opens(kAttacker, O_RDWR), row.groupOpens);
    // A dry run's look at it neither waits nor takes anything away ...
    const Said look = AsUser(kRoot, [&] {
      platform::DirLock lock;
      return lock.Look(f.cfg.string()) == platform::DirLock::Outcome::Taken ? 0 : 1;
    });
    EXPECT_EQ(look.status, 0);
    // ... and another run, even of root, finds it held.
    const Said again = AsUser(kRoot, [&] {
      platform::DirLock lock;
      return lock.Try(f.cfg.string()) == platform::DirLock::Outcome::Busy ? 0 : 1;
    });
    EXPECT_EQ(again.status, 0);
    run.Release();
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.cfg / "tolupd.lck")))
        << "the run that let go removed its lock file";
  }
}

// A lock held by a real second run still makes a conversion wait, in a
// directory its user may not list too (mode 0333, where the run is locked
// as any other): it says so once on standard error, changes nothing
// meanwhile, and goes on once the lock is given back. (In the directory
// that cannot be listed it cannot be flushed either, so the file is taken
// back and left as it was.)
TEST(AttacksOnTheLock, ARealSecondRunIsWaitedForAndSaidOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  for (const mode_t mode : {02775, 00333}) {
    SCOPED_TRACE(mode);
    const bool converts = mode != 00333;
    Fixture f(mode);
    f.File("hatch.tvn", f.old, kOwner, 0640);
    platform::DirLock lock;  // taken in the holder's child
    Holder other(
        kOwner, [&] { return lock.Try(f.cfg.string()) == platform::DirLock::Outcome::Taken; },
        [&] { lock.Release(); });
    ASSERT_TRUE(other.Holds());
    Listing held = ListingOf(f.cfg);
    TempDir io;
    const std::string errPath = (io / "err").string(), outPath = (io / "out").string();
    platform::MemoryDevice& dev = FreshConsole();
    dev.PushKeys("\r\r\r");
    g_dev = &dev;
    driver::State().ConfigDir = f.ConfigDir();
    const pid_t child = ::fork();
    if (child == 0) {
      ::alarm(60);
      ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      // The holder's pipe is not kept open here, so it sees its release.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      BecomeUser(kOwner);
      platform::RunProgram(&ConvertAndTell, 0, nullptr);
    }
    ASSERT_GT(child, 0);
    std::string err;
    for (int i = 0; i < 1000 && err.empty(); ++i) {  // until the child reaches the lock
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      err = Text(ReadBytes(errPath));
    }
    EXPECT_EQ(err, driver::kLockWaitingLine);
    EXPECT_EQ(ListingOf(f.cfg), held) << "nothing changes while the other run holds the lock";
    other.Release();
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Said once; the record of the run follows at its end.
    const std::string said = Text(ReadBytes(errPath));
    EXPECT_EQ(said.rfind(driver::kLockWaitingLine, 0), 0u) << said;
    EXPECT_EQ(said.find(driver::kLockWaitingLine, 1), std::string::npos) << said;
    const Listing after = ListingOf(f.cfg);
    if (!converts) {
      EXPECT_EQ(Text(ReadBytes(outPath)), f.ConfigDir() + "HATCH.TVN\nshare violation\n\n");
      held.erase("tolupd.lck");
      EXPECT_EQ(after, held);
      continue;
    }
    EXPECT_EQ(Text(ReadBytes(outPath)), CompletedBox());
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at("hatch.bak").content, Text(f.old));
    EXPECT_EQ(after.at("hatch.tvn").content, Text(ExpectedNewFile(kHatch, f.old)));
  }
}

// A name planted where the lock file goes: never followed, removed or
// waited for. Where it is no lock file this run may use, the conversion
// and the undo say the directory cannot be locked and change nothing; the
// dry runs take no lock, look at the name and say the same.
enum class Planted { Fifo, Directory, LinkOutside, DanglingLink, AttackersFile };

struct PlantRow {
  const char* what;
  Planted planted;
  uid_t runner;
  bool usable;  // a lock file the runner may take: used, and left where it is
};

constexpr PlantRow kPlantRows[] = {
    {"a FIFO", Planted::Fifo, kRoot, false},
    {"a directory", Planted::Directory, kRoot, false},
    {"a link to a file outside", Planted::LinkOutside, kRoot, false},
    {"a dangling link", Planted::DanglingLink, kOwner, false},
    {"the attacker's file the owner may not open", Planted::AttackersFile, kOwner, false},
    {"the attacker's file, which root may open", Planted::AttackersFile, kRoot, true},
};

TEST(AttacksOnTheLock, ANamePlantedUnderTheLockNameIsNeverFollowedRemovedOrWaitedFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as three users";
  const std::string foreign =
      "the directory cannot be locked (tolupd.lck there is not a lock file)";
  for (const PlantRow& row : kPlantRows) {
    for (const bool undo : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (undo ? ", undo" : ", conversion"));
      Fixture f(02775);
      const fs::path target = f.outside / "target";
      WriteBytes(target, {'k', 'e', 'e', 'p'});
      Fixture::Place(target, kAttacker, kAttacker, 0666);
      const fs::path lock = f.cfg / "tolupd.lck";
      const Said made = AsUser(kAttacker, [&] {
        switch (row.planted) {
          case Planted::Fifo:
            return ::mkfifo(lock.c_str(), 0666);
          case Planted::Directory:
            return ::mkdir(lock.c_str(), 0777);
          case Planted::LinkOutside:
            return ::symlink(target.c_str(), lock.c_str());
          case Planted::DanglingLink:
            return ::symlink((f.outside / "nothing").c_str(), lock.c_str());
          case Planted::AttackersFile: {
            const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            return fd >= 0 && ::fchmod(fd, 0600) == 0 ? 0 : 1;
          }
        }
        return 1;
      });
      ASSERT_EQ(made.status, 0);
      if (undo) {
        f.File("hatch.tvn", ExpectedNewFile(kHatch, f.old), kOwner, 0640);
        f.File("hatch.bak", f.old, kOwner, 0640);
      } else {
        f.File("hatch.tvn", f.old, kOwner, 0640);
      }
      const Listing before = ListingOf(f.cfg);
      const Listing outsideBefore = ListingOf(f.outside);

      // The dry runs take no lock: they say what the run would meet.
      const Said check = AsUser(row.runner, [&] {
        std::string out;
        const int status = driver::CheckDirectory(f.ConfigDir(), out);
        return ::write(1, out.data(), out.size()) < 0 ? 97 : status;
      });
      const Said dryUndo = AsUser(row.runner, [&] { return driver::RunUndo(f.ConfigDir(), true); });
      if (row.usable) {
        EXPECT_EQ(check.out.rfind(f.ConfigDir() + "hatch.tvn: " +
                                      (undo ? "has already been updated" : "would be converted"),
                                  0),
                  0u)
            << check.out;
        EXPECT_EQ(dryUndo.out.rfind(undo ? "would restore hatch.tvn from hatch.bak\n"
                                         : "hatch.tvn: already in the old layout\n",
                                    0),
                  0u)
            << dryUndo.out;
      } else {
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out.rfind(
                      f.ConfigDir() + "hatch.tvn: would be left as it was: " + foreign + "\n", 0),
                  0u)
            << check.out;
        EXPECT_EQ(dryUndo.status, 1);
        EXPECT_EQ(dryUndo.out.rfind("hatch.tvn: not undone: " + foreign + "\n", 0), 0u)
            << dryUndo.out;
      }
      EXPECT_EQ(ListingOf(f.cfg), before) << "the dry runs change nothing";

      const Said said =
          undo ? AsUser(row.runner, [&] { return driver::RunUndo(f.ConfigDir(), false); })
               : Convert(f, row.runner);
      EXPECT_NE(said.status, 217);
      EXPECT_EQ(said.err.find("waiting"), std::string::npos) << "a planted name is not waited for";
      const Listing after = ListingOf(f.cfg);
      EXPECT_EQ(after.at("tolupd.lck"), before.at("tolupd.lck")) << "left as it was";
      EXPECT_EQ(ListingOf(f.outside), outsideBefore) << "nothing outside followed";
      if (!row.usable) {
        EXPECT_EQ(after, before);
        if (undo) {
          EXPECT_EQ(said.status, 1);
          EXPECT_EQ(said.out.substr(0, said.out.find('\n') + 1),
                    "hatch.tvn: not undone: " + foreign + "\n");
        } else {
          EXPECT_EQ(said.status, 0);
          EXPECT_EQ(said.out, f.ConfigDir() +
                                  "HATCH.TVN\nnot converted: the directory cannot be locked\n"
                                  "(tolupd.lck there is not a lock file)\n\n");
        }
      } else if (undo) {
        EXPECT_EQ(said.status, 0);
        EXPECT_EQ(said.out.substr(0, said.out.find('\n') + 1),
                  "restored hatch.tvn from hatch.bak\n");
        EXPECT_EQ(after.at("hatch.tvn"), before.at("hatch.bak"));
      } else {
        EXPECT_EQ(said.status, 0);
        EXPECT_EQ(said.out, CompletedBox());
        EXPECT_EQ(after.at("hatch.bak"), before.at("hatch.tvn"));
      }
    }
  }
}

}  // namespace
