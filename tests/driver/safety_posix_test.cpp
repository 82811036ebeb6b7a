// The operator's files survive every fault: a failure of any file
// operation (and of any step of the undo that follows), a crash at any
// operation, a signal at any operation, a file held open elsewhere or
// changed under the program. At every moment the original bytes stand under
// the file's own name or a backup name, and the own name never holds a
// partial file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "base/keys.h"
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
using driver::FileConversion;
using formats::FileKind;
using Snap = std::map<std::string, Bytes>;

constexpr uint32_t kSeed = 1234;
constexpr int kRecords = 3;

// Both ways of making the backup: a second name of the old file, and (a
// file system without links) a move after the new file is complete.
// The file may also bear a case variant of its name (copied from a DOS
// machine), which goes when the new file takes the name as written.
struct Mode {
  const char* name;
  bool links;
  bool variant;
};
constexpr Mode kModes[] = {
    {"links", true, false}, {"no links", false, false}, {"case variant", true, true}};

// The name with the case of every letter turned.
std::string Variant(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A directory with the old file and a bystander that must never change.
struct Fixture {
  TempDir dir;
  Bytes old;
  Snap before;
  Fixture(const FileConversion& c, FileKind kind, bool variant = false)
      : old(formats::SampleOldFile(kind, kSeed, kRecords)) {
    WriteBytes(dir / (variant ? Variant(c.SearchName) : std::string(c.SearchName)), old);
    WriteBytes(dir / "other.dat", {1, 2, 3});
    before = Snapshot(dir.Path());
  }
};

// Prepares the process for one conversion: a fresh console with keys for
// the boxes, small copy blocks (so the copy takes several reads and
// writes), the link mode.
platform::MemoryDevice& Prepare(const Fixture& f, bool links) {
  platform::MemoryDevice& dev = FreshConsole();
  dev.PushKeys("\r\r\r");
  driver::State().ConfigDir = f.dir.ConfigDir();
  driver::State().CopyBlockBytes = 1;
  platform::SetHardLinksForTest(links);
  return dev;
}

// The names of a snapshot that hold exactly `bytes`.
std::vector<std::string> NamesHolding(const Snap& snap, const Bytes& bytes) {
  std::vector<std::string> out;
  for (const auto& [name, b] : snap)
    if (b == bytes) out.push_back(name);
  return out;
}

// A correct conversion: the own name holds the new file, one backup name
// the original, the bystander is untouched and nothing else is there.
void ExpectConverted(const Snap& after, const FileConversion& c, const Bytes& old) {
  const std::string own(c.SearchName);
  ASSERT_EQ(after.count(own), 1u);
  EXPECT_EQ(after.at(own), ExpectedNewFile(c, old));
  const auto originals = NamesHolding(after, old);
  ASSERT_EQ(originals.size(), 1u);
  EXPECT_EQ(originals[0].substr(0, c.BackupStem.size()), c.BackupStem);
  EXPECT_EQ(after.at("other.dat"), (Bytes{1, 2, 3}));
  EXPECT_EQ(after.size(), 3u);
}

// The invariant at any moment: the original stands under the own name or
// a name of ours or a backup name; the own name holds the whole original or
// the whole new file.
void ExpectNothingLost(const Snap& now, const FileConversion& c, const Bytes& old) {
  EXPECT_FALSE(NamesHolding(now, old).empty()) << "the original bytes are gone";
  const auto own = now.find(std::string(c.SearchName));
  if (own != now.end()) {
    EXPECT_TRUE(own->second == old || own->second == ExpectedNewFile(c, old))
        << "the own name holds a partial file";
  }
}

// The operations of a clean conversion in this mode.
std::vector<platform::FileOperation> CleanOperations(const FileConversion& c, FileKind kind,
                                                     const Mode& mode) {
  Fixture f(c, kind, mode.variant);
  Prepare(f, mode.links);
  auto ops = OperationsOf([&] { driver::ConvertFile(c); });
  ExpectConverted(Snapshot(f.dir.Path()), c, f.old);
  platform::SetHardLinksForTest(true);
  return ops;
}

// Where the first change to the directory can happen: the first try of a
// backup name.
int FirstChange(const std::vector<platform::FileOperation>& ops, bool links) {
  return links ? NthOperation(ops, "FileLink") : NthOperation(ops, "FileCreateNew");
}

// A failure injected into every operation of every conversion: either the
// run goes on (a box, or the conversion under another backup name) or it
// raises an I/O failure with the directory byte for byte as before and a
// report that says so. From the creation of the new file on, every failure
// raises. Then the same with a second failure in each step of the undo:
// where the undo cannot finish, the report says so, nothing is lost, and
// the next run converts the file correctly.
TEST(ConversionSafety, FailureAtEveryOperationAndInEveryUndoStep) {
  for (const Mode& mode : kModes) {
    for (const auto& [kind, conv] : kKinds) {
      const FileConversion& c = *conv;
      SCOPED_TRACE(std::string(c.SearchName) + ", " + mode.name);
      const auto clean = CleanOperations(c, kind, mode);
      const int create = NthOperation(clean, "FileCreateNew");
      ASSERT_GT(create, 0);
      for (int nth = 1; nth <= static_cast<int>(clean.size()); ++nth) {
        SCOPED_TRACE("operation " + std::to_string(nth) + " " + clean[nth - 1].op);
        Fixture f(c, kind, mode.variant);
        platform::MemoryDevice& dev = Prepare(f, mode.links);
        platform::InjectFileFailure(nth, 101);
        bool raised = false;
        std::vector<platform::FileOperation> ops;
        try {
          ops = OperationsOf([&] { driver::ConvertFile(c); });
        } catch (const platform::IoFailure& failure) {
          raised = true;
          ops = platform::RecordedFileOperations();
          platform::RecordFileOperations(false);
          EXPECT_EQ(failure.Code(), 101);
          EXPECT_NE(failure.Detail().find("was left as it was"), std::string::npos)
              << failure.Detail();
        }
        platform::InjectFileFailure(0, 0);
        platform::IoResult();
        const Snap after = Snapshot(f.dir.Path());
        if (raised) {
          EXPECT_EQ(after, f.before);
          EXPECT_EQ(dev.keyWaits, 0);  // no box
        } else {
          EXPECT_LT(nth, create) << "a failure after the new file was created did not end the run";
          if (after != f.before) ExpectConverted(after, c, f.old);
        }
        if (!raised || nth < FirstChange(clean, mode.links)) continue;

        // A second failure in each operation of the undo.
        const int undoOps = static_cast<int>(ops.size()) - nth;
        for (int m = 1; m <= undoOps; ++m) {
          SCOPED_TRACE("and undo operation " + std::to_string(m) + " " + ops[nth + m - 1].op);
          Fixture g(c, kind, mode.variant);
          Prepare(g, mode.links);
          platform::InjectFileFailures({nth, nth + m}, 101);
          std::string detail;
          EXPECT_THROW(
              {
                try {
                  driver::ConvertFile(c);
                } catch (const platform::IoFailure& failure) {
                  detail = failure.Detail();
                  throw;
                }
              },
              platform::IoFailure);
          platform::InjectFileFailures({}, 0);
          platform::IoResult();
          const Snap now = Snapshot(g.dir.Path());
          if (now == g.before)
            EXPECT_NE(detail.find("was left as it was"), std::string::npos) << detail;
          else
            EXPECT_NE(detail.find("the undo did not finish"), std::string::npos) << detail;
          ExpectNothingLost(now, c, g.old);
          // The next run finishes the job, whatever the undo left.
          Prepare(g, mode.links);
          driver::ConvertFile(c);
          const Snap next = Snapshot(g.dir.Path());
          if (next.count(std::string(c.SearchName)) &&
              next.at(std::string(c.SearchName)) == g.old) {
            ADD_FAILURE() << "the next run did not convert";
          } else {
            EXPECT_EQ(next.at(std::string(c.SearchName)), ExpectedNewFile(c, g.old));
            EXPECT_FALSE(NamesHolding(next, g.old).empty());
            for (const auto& [name, bytes] : next)
              EXPECT_EQ(name.find(".tolupd-"), std::string::npos) << name << " left over";
          }
        }
      }
      platform::SetHardLinksForTest(true);
    }
  }
}

// The conversion of the child processes.
const FileConversion* g_conversion = nullptr;
int ConvertInChild(int, char**) {
  driver::ConvertFile(*g_conversion);
  return 0;
}

// A crash at every operation (the process ends at once, nothing cleaned
// up, as kill -9 or a power loss would): the invariant holds, and the next
// run leaves the correct conversion with the original under a backup name
// and no file of ours behind.
TEST(ConversionSafety, CrashAtEveryOperationThenTheNextRun) {
  for (const Mode& mode : kModes) {
    for (const auto& [kind, conv] : kKinds) {
      const FileConversion& c = *conv;
      SCOPED_TRACE(std::string(c.SearchName) + ", " + mode.name);
      const auto clean = CleanOperations(c, kind, mode);
      for (int nth = 1; nth <= static_cast<int>(clean.size()); ++nth) {
        SCOPED_TRACE("operation " + std::to_string(nth) + " " + clean[nth - 1].op);
        Fixture f(c, kind, mode.variant);
        Prepare(f, mode.links);
        g_conversion = &c;
        const int status = RunInChild([&] {
          platform::InjectFileCrash(nth);
          platform::RunProgram(&ConvertInChild, 0, nullptr);
        });
        EXPECT_EQ(status, 137);
        const Snap crashed = Snapshot(f.dir.Path());
        ExpectNothingLost(crashed, c, f.old);

        Prepare(f, mode.links);
        driver::ConvertFile(c);
        ExpectConverted(Snapshot(f.dir.Path()), c, f.old);
      }
      platform::SetHardLinksForTest(true);
    }
  }
}

void RaiseTerm() {
  ::raise(SIGTERM);
}

// SIGTERM at every operation: the process ends by the signal; the directory
// is as before the file (or, before the first change, was never touched),
// and one line on standard error names the file left as it was.
TEST(ConversionSafety, SignalAtEveryOperation) {
  for (const Mode& mode : kModes) {
    const FileConversion& c = driver::kHatchConversion;
    SCOPED_TRACE(mode.name);
    const auto clean = CleanOperations(c, FileKind::Hatch, mode);
    for (int nth = 1; nth <= static_cast<int>(clean.size()); ++nth) {
      SCOPED_TRACE("operation " + std::to_string(nth) + " " + clean[nth - 1].op);
      Fixture f(c, FileKind::Hatch, mode.variant);
      Prepare(f, mode.links);
      TempDir out;
      const std::string errPath = (out / "err").string();
      g_conversion = &c;
      const int status = RunInChild([&] {
        const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        platform::InjectFileAction(nth, &RaiseTerm);
        platform::RunProgram(&ConvertInChild, 0, nullptr);
      });
      EXPECT_EQ(status, 1000 + SIGTERM);
      EXPECT_EQ(WithoutLeftLock(Snapshot(f.dir.Path())), f.before);
      const Bytes err = ReadBytes(errPath);
      const std::string text(err.begin(), err.end());
      if (nth >= FirstChange(clean, mode.links)) {
        EXPECT_EQ(text, "tolupd: interrupted; " + f.dir.ConfigDir() +
                            (mode.variant ? "HATCH.TVN" : "hatch.tvn") + " was left as it was\n");
      }
    }
    platform::SetHardLinksForTest(true);
  }
}

// Leftovers of a killed run: a temporary file of ours (the mark and
// sixteen lower-case hexadecimal digits) is removed; a file whose name only
// resembles ours is not, nor one under the fixed names of earlier versions;
// and a complete new file that waits for its name while the old file bears
// its backup name is put in place.
TEST(ConversionSafety, LeftoversOfAnEarlierRun) {
  const FileConversion& c = driver::kHatchConversion;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  const Bytes fresh = ExpectedNewFile(c, old);
  {
    TempDir dir;
    WriteBytes(dir / "hatch.tvn", old);
    const std::vector<std::string> notOurs = {"hatch.tvn.tolupd-tmp",
                                              "hatch.tvn.tolupd-tmp2",
                                              "hatch.tvn.tolupd-tmp-0123456789ABCDEF",
                                              "hatch.tvn.tolupd-tmp-0123456789abcde",
                                              "hatch.tvn.tolupd-tmp-0123456789abcdef0",
                                              "hatch.tvn.tolupd-tmp-0123456789abcdeg"};
    for (const std::string& name : notOurs) WriteBytes(dir / name, {7});
    WriteBytes(dir / "hatch.tvn.tolupd-tmp-0123456789abcdef", {9, 9});
    WriteBytes(dir / "hatch.tvn.tolupd-tmp-fedcba9876543210", {9});
    FreshConsole().PushKeys("\r");
    driver::State().ConfigDir = dir.ConfigDir();
    driver::ConvertHatch();
    const Snap after = Snapshot(dir.Path());
    std::vector<std::string> expected = notOurs;
    expected.push_back("hatch.bak");
    expected.push_back("hatch.tvn");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(after), expected);
    EXPECT_EQ(after.at("hatch.tvn"), fresh);
    EXPECT_EQ(after.at("hatch.bak"), old);
  }
  {
    TempDir dir;
    WriteBytes(dir / "hatch.bak", old);
    WriteBytes(dir / "hatch.tvn.tolupd-new-00ff00ff00ff00ff", fresh);
    platform::MemoryDevice& dev = FreshConsole();
    dev.PushKeys("\r");
    driver::State().ConfigDir = dir.ConfigDir();
    driver::ConvertHatch();
    const Snap after = Snapshot(dir.Path());
    EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.bak", "hatch.tvn"}));
    EXPECT_EQ(after.at("hatch.tvn"), fresh);
    EXPECT_TRUE(driver::State().FilesConverted);
    const auto boxes = BoxesShown(dev);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Lines.back(), "has already been updated or does not need to be updated.");
  }
}

// A second name of the old file that an interrupted run left as its backup
// is taken as the backup, not passed over for the next digit.
TEST(ConversionSafety, BackupLinkOfAKilledRunIsReused) {
  TempDir dir;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  WriteBytes(dir / "hatch.tvn", old);
  ASSERT_EQ(::link((dir / "hatch.tvn").c_str(), (dir / "hatch.bak").c_str()), 0);
  FreshConsole().PushKeys("\r");
  driver::State().ConfigDir = dir.ConfigDir();
  driver::ConvertHatch();
  const Snap after = Snapshot(dir.Path());
  EXPECT_EQ(Names(after), (std::vector<std::string>{"hatch.bak", "hatch.tvn"}));
  EXPECT_EQ(after.at("hatch.bak"), old);
}

// A symbolic link that leads nowhere under a backup name holds that name:
// the dry run names the backup the conversion then really uses (the next
// free one in the backup order), and the link is left as it was: not
// removed, not followed, not replaced. A link in a loop holds its name
// alike.
TEST(ConversionSafety, DanglingLinkUnderABackupNameHoldsIt) {
  const FileConversion& c = driver::kHatchConversion;
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::string backup;
  };
  const Case cases[] = {
      {"dangling", {{"hatch.bak", "gone.dat"}}, "hatch.ba1"},
      {"loop", {{"hatch.bak", "hatch.bak"}}, "hatch.ba1"},
      {"two", {{"hatch.bak", "gone.dat"}, {"hatch.ba1", "nodir/gone.dat"}}, "hatch.ba2"},
  };
  for (const Mode& mode : kModes) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(mode.name) + ", " + k.what);
      Fixture f(c, FileKind::Hatch, mode.variant);
      for (const auto& [name, target] : k.links) fs::create_symlink(target, f.dir / name);
      std::string out;
      EXPECT_EQ(driver::CheckDirectory(f.dir.ConfigDir(), out), 0);
      EXPECT_NE(out.find(", backup " + f.dir.ConfigDir() + k.backup + "\n"), std::string::npos)
          << out;

      Prepare(f, mode.links);
      driver::ConvertFile(c);
      platform::SetHardLinksForTest(true);
      std::vector<std::string> names{"hatch.tvn", "other.dat", k.backup};
      for (const auto& link : k.links) names.push_back(link.first);
      std::sort(names.begin(), names.end());
      std::vector<std::string> there;  // (a loop cannot be read as a snapshot)
      for (const auto& e : fs::directory_iterator(f.dir.Path()))
        there.push_back(e.path().filename().string());
      std::sort(there.begin(), there.end());
      EXPECT_EQ(there, names);
      EXPECT_EQ(ReadBytes(f.dir / k.backup), f.old);
      EXPECT_EQ(ReadBytes(f.dir / "hatch.tvn"), ExpectedNewFile(c, f.old));
      for (const auto& [name, target] : k.links) {
        EXPECT_TRUE(fs::is_symlink(f.dir / name)) << name;
        EXPECT_EQ(fs::read_symlink(f.dir / name).string(), target) << name;
      }
      EXPECT_FALSE(fs::exists(f.dir / "gone.dat"));
    }
  }
}

// A symbolic link that leads nowhere under one of the names the conversion
// works with, of earlier versions or of the present pattern, is no
// leftover of an earlier run: it is neither put in the file's place nor
// removed.
TEST(ConversionSafety, DanglingLinkUnderAWorkingNameIsNoLeftover) {
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  for (const char* working :
       {"hatch.tvn.tolupd-new", "hatch.tvn.tolupd-tmp", "hatch.tvn.tolupd-new-0123456789abcdef",
        "hatch.tvn.tolupd-tmp-0123456789abcdef"}) {
    SCOPED_TRACE(working);
    TempDir dir;
    WriteBytes(dir / "hatch.bak", old);
    fs::create_symlink("gone.dat", dir / working);
    platform::MemoryDevice& dev = FreshConsole();
    dev.PushKeys("\r\r\r");
    driver::State().ConfigDir = dir.ConfigDir();
    try {
      driver::ConvertHatch();
    } catch (const platform::IoFailure&) {
    }
    EXPECT_FALSE(driver::State().FilesConverted);
    EXPECT_TRUE(fs::is_symlink(dir / working));
    EXPECT_EQ(fs::read_symlink(dir / working).string(), "gone.dat");
    EXPECT_FALSE(fs::is_symlink(dir / "hatch.tvn"));
    EXPECT_FALSE(fs::exists(dir / "hatch.tvn"));
    EXPECT_EQ(ReadBytes(dir / "hatch.bak"), old);
  }
}

mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The new file keeps the old file's permission bits (not the set-id bits of
// an executable mode), and its owner and group where the process may give
// them; through a symbolic link, those of the file it points to.
TEST(ConversionSafety, PermissionsAndOwnerAreKept) {
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  // The old file's mode and the new file's: every bit, the sticky bit too,
  // except set-user-ID and set-group-ID where any execute bit is set.
  struct Case {
    mode_t mode, kept;
  };
  const Case cases[] = {
      {0600, 0600},   {0640, 0640},   {0604, 0604},   {0444, 0444},   {04755, 0755},
      {02755, 0755},  {06711, 0711},  {04610, 0610},  {02601, 0601},  {04644, 04644},
      {02640, 02640}, {06600, 06600}, {01644, 01644}, {01755, 01755},
  };
  for (const auto [mode, kept] : cases) {
    SCOPED_TRACE(mode);
    TempDir dir;
    WriteBytes(dir / "hatch.tvn", old);
    const bool root = ::geteuid() == 0;
    if (root) {
      ASSERT_EQ(::chown((dir / "hatch.tvn").c_str(), 12345, 23456), 0);
    }
    // (after the change of owner, which clears the set-id bits)
    ASSERT_EQ(::chmod((dir / "hatch.tvn").c_str(), mode), 0);
    FreshConsole().PushKeys("\r");
    driver::State().ConfigDir = dir.ConfigDir();
    driver::ConvertHatch();
    EXPECT_EQ(ReadBytes(dir / "hatch.bak"), old);
    EXPECT_EQ(ModeOf(dir / "hatch.tvn"), kept);
    EXPECT_EQ(ModeOf(dir / "hatch.bak"), mode);
    struct stat st;
    ASSERT_EQ(::stat((dir / "hatch.tvn").c_str(), &st), 0);
    if (root) {
      EXPECT_EQ(st.st_uid, 12345u);
      EXPECT_EQ(st.st_gid, 23456u);
    }
  }
  // A symbolic link to a private file elsewhere.
  TempDir dir;
  TempDir elsewhere;
  WriteBytes(elsewhere / "private.dat", old);
  ASSERT_EQ(::chmod((elsewhere / "private.dat").c_str(), 0600), 0);
  fs::create_symlink(elsewhere / "private.dat", dir / "hatch.tvn");
  FreshConsole().PushKeys("\r");
  driver::State().ConfigDir = dir.ConfigDir();
  driver::ConvertHatch();
  EXPECT_FALSE(fs::is_symlink(dir / "hatch.tvn"));
  EXPECT_EQ(ModeOf(dir / "hatch.tvn"), 0600u);
  EXPECT_EQ(ReadBytes(dir / "hatch.tvn"), ExpectedNewFile(driver::kHatchConversion, old));
  EXPECT_TRUE(fs::is_symlink(dir / "hatch.bak"));
  EXPECT_EQ(ReadBytes(dir / "hatch.bak"), old);
  EXPECT_EQ(ReadBytes(elsewhere / "private.dat"), old);
}

// A file that another process has open is not converted: the "share
// violation" box, nothing changed.
TEST(ConversionSafety, FileOpenElsewhereIsNotConverted) {
  TempDir dir;
  if (!LeasesWork(dir.Path())) GTEST_SKIP() << "no write leases here";
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 2));
  const Snap before = Snapshot(dir.Path());
  const int holder = ::open((dir / "hatch.tvn").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  platform::MemoryDevice& dev = FreshConsole();
  dev.PushKeys("\r");
  driver::State().ConfigDir = dir.ConfigDir();
  driver::ConvertHatch();
  ::close(holder);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  EXPECT_FALSE(driver::State().FilesConverted);
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Lines.back(), "share violation");
}

// A file replaced between the judgement of its size and its opening (here
// by another file of another size) is not converted.
const fs::path* g_swapDir = nullptr;
void SwapTheFile() {
  WriteBytes(*g_swapDir / "other", formats::SampleOldFile(FileKind::Hatch, kSeed, 5));
  fs::rename(*g_swapDir / "other", *g_swapDir / "hatch.tvn");
}

TEST(ConversionSafety, FileReplacedAfterItWasJudgedIsNotConverted) {
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 2));
  const int open = [&] {
    TempDir copy;
    WriteBytes(copy / "hatch.tvn", formats::SampleOldFile(FileKind::Hatch, kSeed, 2));
    FreshConsole().PushKeys("\r");
    driver::State().ConfigDir = copy.ConfigDir();
    return NthOperation(OperationsOf([] { driver::ConvertHatch(); }), "FileOpenToReplace");
  }();
  ASSERT_GT(open, 0);
  platform::MemoryDevice& dev = FreshConsole();
  dev.PushKeys("\r");
  driver::State().ConfigDir = dir.ConfigDir();
  g_swapDir = &dir.Path();
  platform::InjectFileAction(open, &SwapTheFile);
  driver::ConvertHatch();
  platform::InjectFileAction(0, nullptr);
  const Snap after = Snapshot(dir.Path());
  EXPECT_EQ(Names(after), std::vector<std::string>{"hatch.tvn"});
  EXPECT_EQ(after.at("hatch.tvn"), formats::SampleOldFile(FileKind::Hatch, kSeed, 5));
  const auto boxes = BoxesShown(dev);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Lines.back(), "share violation");
}

// A read-only old file in a directory the user may write: converted by a
// user who may not write the file itself (only reads are made).
TEST(ConversionSafety, ReadOnlyFileOfAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TempDir dir;
  const Bytes old = formats::SampleOldFile(FileKind::Hatch, kSeed, 2);
  WriteBytes(dir / "hatch.tvn", old);
  ASSERT_EQ(::chmod((dir / "hatch.tvn").c_str(), 0444), 0);
  ASSERT_EQ(::chown((dir / "hatch.tvn").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
  FreshConsole().PushKeys("\r");
  driver::State().ConfigDir = dir.ConfigDir();
  g_conversion = &driver::kHatchConversion;
  const int status = RunInChild([] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    platform::RunProgram(&ConvertInChild, 0, nullptr);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadBytes(dir / "hatch.bak"), old);
  EXPECT_EQ(ReadBytes(dir / "hatch.tvn"), ExpectedNewFile(driver::kHatchConversion, old));
  EXPECT_EQ(ModeOf(dir / "hatch.tvn"), 0444u);
}

}  // namespace
