// File operations: open/read/write, rename without replacing, erase, the
// file search by attribute, attributes, directories, fault injection, the
// operation count and the file-size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/files_support.h"
#include "platform/io_result.h"
#include "platform/posix/files_posix.h"

namespace {

using files_test::FilesTest;
namespace attr = platform::attr;

// Runs the platform file calls against a real temporary directory and checks both the I/O result
// and what is left on disk. A failure stays pending and makes later file operations do nothing, so
// a test has to read IoResult(), which also clears it, before its next step. The platform calls
// match names without regard to case, while tmp.Exists() and tmp.Read() are given exact names to
// show what really happened. Raw POSIX calls build and inspect what the platform calls do not
// offer, and injected faults or a child process provoke failures that are hard to get otherwise.
class FileOpsTest : public FilesTest {};

TEST_F(FileOpsTest, WriteSeekReadSize) {
  const auto h = platform::FileCreate(tmp.Path("f.bin"));
  platform::FileWrite(h, "0123456789", 10);
  EXPECT_EQ(platform::FileSize(h), 10);
  EXPECT_EQ(platform::FilePos(h), 10);
  // The write left the position at 10. Going back to 4 leaves six bytes, fewer than the 8 asked
  // for, so the next read returns 6.
  platform::FileSeek(h, 4);
  char buf[8] = {};
  EXPECT_EQ(platform::FileRead(h, buf, 8), 6);  // up to the end
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(platform::FileRead(h, buf, 8), 0);  // at the end: 0, no failure
  platform::FileSync(h);
  platform::FileClose(h);
  // The result is first read here: a failure in any earlier step would have stayed pending and
  // would show in this one check.
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(FileOpsTest, OpenFailures) {
  tmp.Dir("dir.tvn");
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {tmp.Path("missing.tvn"), 2},
      {tmp.Path("nodir/missing.tvn"), 3},
      {tmp.Path("dir.tvn"), 5},  // a directory is not a file
      {"", 2},
  };
  // Code 2 means that the last part of the path is missing, 3 that a directory on the way is. An
  // empty name counts as a missing file. Reading the result in each round lets the next open run
  // at all.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FileOpen(c.name, platform::OpenMode::Read), platform::kNoFile) << c.name;
    EXPECT_EQ(platform::IoResult(), c.code) << c.name;
  }
}

TEST_F(FileOpsTest, StaleHandleIsRefused) {
  const auto h = platform::FileCreate(tmp.Path("f.bin"));
  platform::FileClose(h);
  ASSERT_EQ(platform::IoResult(), 0);
  // Both a write and a second close on a closed handle give 6. The result is read between them,
  // otherwise the close would be skipped and the first 6 would be seen twice.
  platform::FileWrite(h, "x", 1);
  EXPECT_EQ(platform::IoResult(), 6);
  platform::FileClose(h);
  EXPECT_EQ(platform::IoResult(), 6);
  platform::FileWrite(1, "x", 1);  // standard output was never opened here
  EXPECT_EQ(platform::IoResult(), 6);
}

TEST_F(FileOpsTest, RenameNeverReplaces) {
  tmp.Write("hatch.tvn", "new data");
  tmp.Write("hatch.bak", "old backup");
  // A refused rename has to leave both sides alone, so the contents of source and target are
  // compared as well as the code.
  platform::FileRename(tmp.Path("hatch.tvn"), tmp.Path("hatch.bak"));
  EXPECT_EQ(platform::IoResult(), 5);
  EXPECT_EQ(tmp.Read("hatch.tvn"), "new data");
  EXPECT_EQ(tmp.Read("hatch.bak"), "old backup");
  // A target that exists under another case counts as existing.
  platform::FileRename(tmp.Path("hatch.tvn"), tmp.Path("HATCH.BAK"));
  EXPECT_EQ(platform::IoResult(), 5);
  EXPECT_EQ(tmp.Read("hatch.bak"), "old backup");
  EXPECT_FALSE(tmp.Exists("HATCH.BAK"));
}

TEST_F(FileOpsTest, RenameMovesFile) {
  tmp.Write("HATCH.TVN", "data");
  platform::FileRename(tmp.Path("hatch.tvn"), tmp.Path("hatch.bak"));
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_FALSE(tmp.Exists("HATCH.TVN"));
  EXPECT_EQ(tmp.Read("hatch.bak"), "data");
  // The first rename took the source away, so this one finds nothing and gives 2. A missing target
  // directory gives 3 instead, and the source keeps its name and content.
  platform::FileRename(tmp.Path("hatch.tvn"), tmp.Path("x"));
  EXPECT_EQ(platform::IoResult(), 2);
  platform::FileRename(tmp.Path("hatch.bak"), tmp.Path("nodir/x"));
  EXPECT_EQ(platform::IoResult(), 3);
  EXPECT_EQ(tmp.Read("hatch.bak"), "data");
}

TEST_F(FileOpsTest, ReplaceTakesTheTargetsPlace) {
  tmp.Write("FILEAREA.TMP", "new control file");
  tmp.Write("FILEAREA.CTL", "old control file");
  // The target is found under its own case, and keeps that name.
  platform::FileReplace(tmp.Path("FILEAREA.TMP"), tmp.Path("filearea.ctl"));
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_FALSE(tmp.Exists("FILEAREA.TMP"));
  EXPECT_EQ(tmp.Read("FILEAREA.CTL"), "new control file");
  EXPECT_FALSE(tmp.Exists("filearea.ctl"));
  // A missing target is created; a missing source or a directory fails and
  // leaves both sides alone.
  tmp.Write("a", "A");
  platform::FileReplace(tmp.Path("a"), tmp.Path("b"));
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(tmp.Read("b"), "A");
  // The first replace used up a, so there is no source now, and the failed call must not empty or
  // remove b.
  platform::FileReplace(tmp.Path("a"), tmp.Path("b"));
  EXPECT_EQ(platform::IoResult(), 2);
  EXPECT_EQ(tmp.Read("b"), "A");
  tmp.Dir("dir");
  platform::FileReplace(tmp.Path("b"), tmp.Path("dir"));
  EXPECT_EQ(platform::IoResult(), 5);
  EXPECT_EQ(tmp.Read("b"), "A");
}

TEST_F(FileOpsTest, RenameByLinkNeverReplaces) {
  // The way taken where the file system has no no-replace rename.
  tmp.Write("a", "A");
  tmp.Write("b", "B");
  // The code comes back as the return value here, so these checks do not go through IoResult().
  EXPECT_EQ(platform::backend::RenameByLink(tmp.Path("a"), tmp.Path("b")), 5);
  EXPECT_EQ(tmp.Read("a"), "A");
  EXPECT_EQ(tmp.Read("b"), "B");
  EXPECT_EQ(platform::backend::RenameByLink(tmp.Path("a"), tmp.Path("c")), 0);
  EXPECT_FALSE(tmp.Exists("a"));
  EXPECT_EQ(tmp.Read("c"), "A");
  EXPECT_EQ(platform::backend::RenameByLink(tmp.Path("a"), tmp.Path("d")), 2);
  EXPECT_EQ(platform::backend::RenameByLink(tmp.Path("c"), tmp.Path("nodir/d")), 3);
  EXPECT_EQ(tmp.Read("c"), "A");
}

TEST_F(FileOpsTest, Erase) {
  tmp.Write("f", "x");
  tmp.Dir("d");
  // The name F finds f. A directory is refused with 5 and stays in place.
  platform::FileErase(tmp.Path("F"));
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_FALSE(tmp.Exists("f"));
  platform::FileErase(tmp.Path("f"));
  EXPECT_EQ(platform::IoResult(), 2);
  platform::FileErase(tmp.Path("d"));
  EXPECT_EQ(platform::IoResult(), 5);
  EXPECT_TRUE(tmp.Exists("d"));
}

TEST_F(FileOpsTest, FindFileByAttribute) {
  tmp.Write("file.tvn", "0123456789");
  tmp.Dir("dir.tvn");
  tmp.Write(".hidden", "abc");
  ASSERT_EQ(::mkfifo(tmp.Path("fifo.tvn").c_str(), 0666), 0);
  // Symbolic links: to the file (followed), to nothing, into a file (a
  // path that cannot exist), a loop, and a dangling one that is hidden.
  ASSERT_EQ(::symlink("file.tvn", tmp.Path("tofile.tvn").c_str()), 0);
  ASSERT_EQ(::symlink("gone.tvn", tmp.Path("dangling.tvn").c_str()), 0);
  ASSERT_EQ(::symlink("file.tvn/x", tmp.Path("intofile.tvn").c_str()), 0);
  ASSERT_EQ(::symlink("loop.tvn", tmp.Path("loop.tvn").c_str()), 0);
  ASSERT_EQ(::symlink("gone.tvn", tmp.Path(".dangling").c_str()), 0);
  // The mask says which special kinds of entry the caller accepts, and an entry with a bit outside
  // it is reported as missing with 2. For example, .hidden is not found with kArchive alone but is
  // found once kHidden is added, and .dangling is not found with kSysFile alone because it is
  // hidden too.
  struct Case {
    const char* name;
    uint8_t mask;
    int result;  // I/O result; 0 = found
    uint8_t attr;
    int64_t size;
  } cases[] = {
      {"file.tvn", attr::kArchive, 0, attr::kArchive, 10},
      {"FILE.TVN", attr::kArchive, 0, attr::kArchive, 10},
      {"file.tvn", attr::kAnyFile, 0, attr::kArchive, 10},
      {"dir.tvn", attr::kArchive, 2, 0, 0},  // a directory named like the file
      {"dir.tvn", attr::kDirectory, 0, attr::kDirectory, 0},
      {"fifo.tvn", attr::kArchive, 2, 0, 0},  // a FIFO is not an ordinary file
      {"fifo.tvn", attr::kDirectory, 2, 0, 0},
      {"fifo.tvn", attr::kAnyFile, 0, attr::kSysFile, 0},
      {".hidden", attr::kArchive, 2, 0, 0},
      {".hidden", attr::kArchive | attr::kHidden, 0, attr::kArchive | attr::kHidden, 3},
      {"missing.tvn", attr::kAnyFile, 2, 0, 0},
      {"nodir/file.tvn", attr::kAnyFile, 3, 0, 0},
      {"file.tvn/x", attr::kAnyFile, 3, 0, 0},
      {"dir.tvn/", attr::kDirectory, 18, 0, 0},  // no entry has an empty name
      {"nodir/", attr::kDirectory, 3, 0, 0},
      {"tofile.tvn", attr::kArchive, 0, attr::kArchive, 10},
      // A link that leads nowhere holds its name: a system file of size 0,
      // never an ordinary file.
      {"dangling.tvn", attr::kArchive, 2, 0, 0},
      {"dangling.tvn", attr::kAnyFile, 0, attr::kSysFile, 0},
      {"DANGLING.TVN", attr::kAnyFile, 0, attr::kSysFile, 0},
      {"dangling.tvn", attr::kDirectory, 2, 0, 0},
      {"intofile.tvn", attr::kAnyFile, 0, attr::kSysFile, 0},
      {"loop.tvn", attr::kArchive, 2, 0, 0},
      {"loop.tvn", attr::kAnyFile, 0, attr::kSysFile, 0},
      {".dangling", attr::kSysFile, 2, 0, 0},
      {".dangling", attr::kAnyFile, 0, attr::kSysFile | attr::kHidden, 0},
      {"dangling.tvn/", attr::kAnyFile, 3, 0, 0},
      {"dangling.tvn/x", attr::kAnyFile, 3, 0, 0},
      {"loop.tvn/x", attr::kAnyFile, 3, 0, 0},
  };
  for (const auto& c : cases) {
    const auto found = platform::FindFile(tmp.Path(c.name), c.mask);
    // Read after each lookup, so that a miss cannot block the next row. The optional must agree
    // with the code: it holds a value exactly when the result is 0.
    EXPECT_EQ(platform::IoResult(), c.result) << c.name;
    EXPECT_EQ(found.has_value(), c.result == 0) << c.name;
    if (!found) continue;
    EXPECT_EQ(found->attr, c.attr) << c.name;
    EXPECT_EQ(found->size, c.size) << c.name;
  }
  // The name comes back as it is stored on disk, not as it was asked for.
  EXPECT_EQ(platform::FindFile(tmp.Path("FILE.TVN"), attr::kArchive)->name, "file.tvn");
  // A link that leads nowhere is found under its own name and identity, and
  // stays as it was.
  const auto dangling = platform::FindFile(tmp.Path("DANGLING.TVN"), attr::kAnyFile);
  ASSERT_TRUE(dangling);
  EXPECT_EQ(dangling->name, "dangling.tvn");
  struct stat st;
  // lstat looks at the link itself; stat would follow it to the missing target and fail.
  ASSERT_EQ(::lstat(tmp.Path("dangling.tvn").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dangling->id,
            (platform::FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}));
  // Attributes of a link that cannot be resolved are reported like those of a system file, without
  // a failure.
  EXPECT_EQ(platform::GetFileAttr(tmp.Path("loop.tvn")), attr::kSysFile);
  EXPECT_EQ(platform::IoResult(), 0);
}

// FindEntry() looks at the entry itself: a symbolic link is a system file
// of its own (whatever it points to), never the file behind it; the case
// rule of FindFile holds.
TEST_F(FileOpsTest, FindEntryDoesNotFollowLinks) {
  tmp.Write("live.tvn", "12345");
  tmp.Dir("sub");
  ASSERT_EQ(::symlink("live.tvn", tmp.Path("to-live").c_str()), 0);
  ASSERT_EQ(::symlink("gone.dat", tmp.Path("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(tmp.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::link(tmp.Path("live.tvn").c_str(), tmp.Path("second").c_str()), 0);
  const auto live = platform::FindFile(tmp.Path("live.tvn"), attr::kAnyFile);
  ASSERT_TRUE(live);
  struct Case {
    std::string name;
    int code;
    uint8_t attr;
    int64_t size;
    bool isLive;  // the same file as live.tvn
    std::string found;
  };
  const Case cases[] = {
      {"live.tvn", 0, attr::kArchive, 5, true, "live.tvn"},
      {"LIVE.TVN", 0, attr::kArchive, 5, true, "live.tvn"},
      {"second", 0, attr::kArchive, 5, true, "second"},
      {"to-live", 0, attr::kSysFile, 0, false, "to-live"},
      {"dangling", 0, attr::kSysFile, 0, false, "dangling"},
      {"fifo", 0, attr::kSysFile, 0, false, "fifo"},
      {"sub", 0, attr::kDirectory, 0, false, "sub"},
      {"missing", 2, 0, 0, false, ""},
      {"nodir/missing", 3, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = platform::FindEntry(tmp.Path(c.name));
    EXPECT_EQ(platform::IoResult(), c.code);
    ASSERT_EQ(found.has_value(), c.code == 0);
    if (!found) continue;
    EXPECT_EQ(found->attr, c.attr);
    EXPECT_EQ(found->size, c.size);
    EXPECT_EQ(found->id == live->id, c.isLive);
    EXPECT_EQ(found->name, c.found);
  }
}

// FindOwnFiles(): the regular files of the directory whose names begin
// with the prefix and have the length asked for, of this user or of the
// directory's owner; links, FIFOs, directories and other users' files are
// not found.
TEST_F(FileOpsTest, FindOwnFilesByPrefixKindAndOwner) {
  const std::string p = "h.tvn.tmp-";
  tmp.Write(p + "0001", "a");
  tmp.Write(p + "0002", "b");
  tmp.Write(p + "00003", "long");
  tmp.Write(p + "003", "short");
  tmp.Write("H.TVN.TMP-0004", "case");
  tmp.Dir(p + "0005");
  ASSERT_EQ(::symlink("gone.dat", tmp.Path(p + "0006").c_str()), 0);
  ASSERT_EQ(::symlink((p + "0001").c_str(), tmp.Path(p + "0007").c_str()), 0);
  ASSERT_EQ(::mkfifo(tmp.Path(p + "0008").c_str(), 0600), 0);
  std::vector<std::string> mine = {tmp.Path(p + "0001"), tmp.Path(p + "0002")};
  if (::geteuid() == 0) {
    // Another user's file is not found; one of the directory's owner is.
    tmp.Write(p + "0009", "other");
    ASSERT_EQ(::chown(tmp.Path(p + "0009").c_str(), 12345, 12345), 0);
    tmp.Write(p + "0010", "dir owner");
    ASSERT_EQ(::chown(tmp.Path(p + "0010").c_str(), 12346, 12346), 0);
    ASSERT_EQ(::chown(tmp.Path().c_str(), 12346, 12346), 0);
    mine.push_back(tmp.Path(p + "0010"));
  }
  EXPECT_EQ(platform::FindOwnFiles(tmp.Path(p), p.size() + 4), mine);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(platform::FindOwnFiles(tmp.Path(p), p.size() + 5),
            std::vector<std::string>{tmp.Path(p + "00003")});
  EXPECT_TRUE(platform::FindOwnFiles(tmp.Path("nodir/" + p), p.size() + 4).empty());
  EXPECT_EQ(platform::IoResult(), 3);
}

TEST_F(FileOpsTest, ReadOnlyAttribute) {
  tmp.Write("f", "x");
  const std::string name = tmp.Path("f");
  ::chmod(name.c_str(), 0664);
  EXPECT_EQ(platform::GetFileAttr(name), attr::kArchive);
  // The mode was set to 0664 first so that the outcome does not depend on the umask. Read-only
  // takes away the write bits of owner, group and others, which leaves 0444.
  platform::SetFileAttr(name, attr::kReadOnly);
  EXPECT_EQ(platform::IoResult(), 0);
  struct stat st;
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(platform::GetFileAttr(name), attr::kArchive | attr::kReadOnly);
  // Clearing the attribute gives back the owner's write bit alone: 0444 plus 0200 is 0644, so the
  // group's write bit from 0664 stays lost.
  platform::SetFileAttr(name, 0);
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the owner may write again
  EXPECT_EQ(platform::IoResult(), 0);
  // The return value is 0 for a missing file, and the reason is found only in the I/O result.
  EXPECT_EQ(platform::GetFileAttr(tmp.Path("missing")), 0);
  EXPECT_EQ(platform::IoResult(), 2);
  platform::SetFileAttr(tmp.Path("missing"), 0);
  EXPECT_EQ(platform::IoResult(), 2);
}

TEST_F(FileOpsTest, Directories) {
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end; otherwise later tests would run in the root directory. getcwd allocates the buffer, which
  // is freed after the return.
  char* saved = ::getcwd(nullptr, 0);
  platform::MakeDir(tmp.Path("new"));
  EXPECT_EQ(platform::IoResult(), 0);
  platform::MakeDir(tmp.Path("NEW"));  // exists without regard to case
  EXPECT_EQ(platform::IoResult(), 5);
  // The parent a does not exist, and MakeDir does not create it on the way.
  platform::MakeDir(tmp.Path("a/b"));
  EXPECT_EQ(platform::IoResult(), 3);
  platform::ChangeDir(tmp.Path("NEW"));
  EXPECT_EQ(platform::IoResult(), 0);
  // The temporary path may lead through symbolic links, while the current directory is reported
  // with them resolved, so the expected value is made canonical first. realpath allocates its
  // result, hence the free.
  char* real = ::realpath(tmp.Path("new").c_str(), nullptr);
  EXPECT_EQ(platform::GetCurrentDir(), real);
  std::free(real);
  // A missing directory gives 3 here, although a missing file gives 2 when opened.
  platform::ChangeDir(tmp.Path("missing"));
  EXPECT_EQ(platform::IoResult(), 3);
  platform::ChangeDir("/");
  EXPECT_EQ(platform::GetCurrentDir(), "/");
  ASSERT_EQ(::chdir(saved), 0);
  std::free(saved);
}

TEST_F(FileOpsTest, DiskFreeStandsOutsideTheConvention) {
  EXPECT_GT(platform::DiskFree(tmp.Path()), 0);
  EXPECT_GT(platform::DiskFree(""), 0);
  // The return value -1 is the only sign of failure, and nothing is left pending. The reverse
  // holds too: the call works while a result is pending and leaves it for IoResult().
  EXPECT_EQ(platform::DiskFree(tmp.Path("missing/x")), -1);
  EXPECT_FALSE(platform::IoPending());
  platform::SetIoResult(2);
  EXPECT_GT(platform::DiskFree(tmp.Path()), 0);
  EXPECT_EQ(platform::IoResult(), 2);
}

TEST_F(FileOpsTest, SyncDirectory) {
  tmp.Write("f", "x");
  platform::SyncDirectory(tmp.Path());
  EXPECT_EQ(platform::IoResult(), 0);
  // The path of a file inside the directory is accepted as well. Only when the directory part is
  // missing does the call fail, with 3.
  platform::SyncDirectory(tmp.Path("f"));
  EXPECT_EQ(platform::IoResult(), 0);
  platform::SyncDirectory(tmp.Path("missing/f"));
  EXPECT_EQ(platform::IoResult(), 3);
}

TEST_F(FileOpsTest, FifoOpensWithoutWaiting) {
  ASSERT_EQ(::mkfifo(tmp.Path("fifo").c_str(), 0666), 0);
  // A blocking open of a FIFO for reading waits until a writer appears. There is none here, so the
  // test would hang if the open ever became a blocking one.
  const auto h = platform::FileOpen(tmp.Path("fifo"), platform::OpenMode::Read);
  ASSERT_EQ(platform::IoResult(), 0);
  char c;
  EXPECT_EQ(platform::FileRead(h, &c, 1), 0);  // no writer: the end
  platform::FileClose(h);
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(FileOpsTest, InjectedFailureTouchesNothing) {
  const auto h = platform::FileCreate(tmp.Path("f"));
  // The count starts at this call, so the create above is not included and the second operation
  // from here fails with 101.
  platform::InjectFileFailure(2, 101);
  platform::FileWrite(h, "abc", 3);  // operation 1
  EXPECT_EQ(platform::IoResult(), 0);
  platform::FileWrite(h, "def", 3);  // operation 2: fails
  EXPECT_EQ(platform::IoResult(), 101);
  EXPECT_EQ(platform::IoResultFile(), tmp.Path("f"));
  platform::FileWrite(h, "ghi", 3);  // injection is spent
  platform::FileClose(h);
  EXPECT_EQ(platform::IoResult(), 0);
  // The failed write left no bytes and did not move the position, so ghi directly follows abc.
  EXPECT_EQ(tmp.Read("f"), "abcghi");
}

TEST_F(FileOpsTest, InjectedFailureOfOpenAndClose) {
  tmp.Write("f", "x");
  // A count of 1 makes the very next operation fail, here an open of a file that does exist.
  platform::InjectFileFailure(1, 5);
  EXPECT_EQ(platform::FileOpen(tmp.Path("f"), platform::OpenMode::Read), platform::kNoFile);
  EXPECT_EQ(platform::IoResult(), 5);
  const auto h = platform::FileOpen(tmp.Path("f"), platform::OpenMode::Read);
  platform::InjectFileFailure(1, 162);
  platform::FileClose(h);
  EXPECT_EQ(platform::IoResult(), 162);
  platform::FileClose(h);  // the failed close still released the handle
  EXPECT_EQ(platform::IoResult(), 6);
  // The source f exists and its directory is there, so the 3 can only come from the injection, and
  // the file must still have its old name.
  platform::InjectFileFailure(1, 3);
  platform::FileRename(tmp.Path("f"), tmp.Path("g"));
  EXPECT_EQ(platform::IoResult(), 3);
  EXPECT_TRUE(tmp.Exists("f"));
}

TEST_F(FileOpsTest, OperationCount) {
  tmp.Write("f", std::string(100, 'x'));
  const uint64_t start = platform::FileOperationCount();
  const auto h = platform::FileOpen(tmp.Path("f"), platform::OpenMode::Read);
  char buf[10];
  // Reading 100 bytes in pieces of 10 takes ten reads, and the eleventh returns 0 and ends the
  // loop. That last read counts as an operation too.
  while (platform::FileRead(h, buf, sizeof buf) > 0) {
  }
  platform::FileClose(h);
  EXPECT_EQ(platform::FileOperationCount() - start, 1u + 11u + 1u);  // open, 11 reads, close
}

TEST_F(FileOpsTest, WritePastFileSizeLimitIsDiskWriteError) {
  const std::string name = tmp.Path("big");
  // The limit is set in a child process because an ordinary process cannot raise a lowered hard
  // limit again, and the remaining tests would be stuck with it.
  const auto r = files_test::RunInChild([&] {
    // Soft and hard limit are both 1000 bytes, so the block of 4096 cannot be written in full.
    const rlimit lim{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    const auto h = platform::FileCreate(name);
    const std::string block(4096, 'x');
    platform::FileWrite(h, block.data(), static_cast<int64_t>(block.size()));
    // Taken before the close, because a pending result would make FileClose do nothing.
    const int code = platform::IoResult();
    platform::FileClose(h);
    // _Exit hands the code over as exit status without running exit handlers in the child. An exit
    // status carries 8 bits, and 101 fits.
    std::_Exit(code);
  });
  // Writing past the limit raises SIGXFSZ, which by default ends the process. A normal exit shows
  // that the write reported its failure as a result instead.
  EXPECT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, 101);
}

}  // namespace
