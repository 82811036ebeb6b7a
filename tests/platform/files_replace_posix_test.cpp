// The check that a file may be replaced in its directory (FileCheckReplace)
// against the directory's rights and its sticky bit, as an unprivileged
// user and as root; and the write time that FileIdentity and FindFile
// give beside a file's identity.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/files_support.h"
#include "platform/io_result.h"

namespace {

using files_test::FilesTest;
using files_test::RunInChild;

constexpr uid_t kMe = 65534;     // the user the check runs as
constexpr uid_t kOther = 12345;  // another user
constexpr uid_t kRoot = 0;

class FileReplaceTest : public FilesTest {};

TEST_F(FileReplaceTest, RightsAndTheStickyBit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make other users' files and to drop rights";
  struct Case {
    const char* what;
    uid_t dirOwner;
    mode_t dirMode;
    uid_t fileOwner;
    uid_t as;
    int result;
  };
  const Case cases[] = {
      {"this user's directory", kMe, 0755, kOther, kMe, 0},
      {"another user's directory, not writable", kOther, 0755, kMe, kMe, 5},
      {"writable but not searchable", kOther, 0772, kMe, kMe, 5},
      {"writable by all, no sticky bit", kOther, 0777, kOther, kMe, 0},
      {"sticky, another user's file", kOther, 01777, kOther, kMe, 5},
      {"sticky, this user's file", kOther, 01777, kMe, kMe, 0},
      {"sticky, this user's directory", kMe, 01777, kOther, kMe, 0},
      {"sticky, root", kOther, 01777, kOther, kRoot, 0},
      {"not writable, root", kOther, 0555, kOther, kRoot, 0},
  };
  ::chmod(tmp.Path().c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = tmp.Path(std::to_string(&c - cases));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string file = dir + "/hatch.tvn";
    ASSERT_EQ(::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0666)), 0);
    ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chown(dir.c_str(), c.dirOwner, c.dirOwner), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.dirMode), 0);
    // With a directory in front and, from inside it, without one.
    for (const bool inside : {false, true}) {
      const files_test::ChildResult r = RunInChild([&] {
        if (inside && ::chdir(dir.c_str()) != 0) ::_exit(98);
        if (c.as != kRoot && (::setgid(c.as) != 0 || ::setuid(c.as) != 0)) ::_exit(99);
        platform::FileCheckReplace(inside ? "hatch.tvn" : file);
        ::_exit(platform::IoResult());
      });
      EXPECT_TRUE(r.exited);
      EXPECT_EQ(r.status, c.result) << (inside ? "from inside" : "with the directory");
    }
  }
}

// The write time comes with the identity, is the same from the search and
// from the open file, and changes with a write of the same size, also one
// that comes within the same second, nanoseconds later; the identity does
// not.
TEST_F(FileReplaceTest, WriteTimeBesideTheIdentity) {
  const struct {
    const char* what;
    long firstNs;  // the write time's nanoseconds before the change
    long thenNs;   // -1: the bytes rewritten now; else the time set to these nanoseconds
  } cases[] = {
      {"a write of the same size a minute later", 0, -1},
      {"a write 1 ns later in the same second", 500, 501},
      {"a write 100 ns later in the same second (the Windows tick)", 0, 100},
      {"a write at the end of the same second", 1, 999999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write("f", "abcd");
    const std::string name = tmp.Path("f");
    const time_t past = ::time(nullptr) - 60;
    const struct timespec first[2] = {{past, c.firstNs}, {past, c.firstNs}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), first, 0), 0);
    const auto found = platform::FindFile(name, platform::attr::kArchive);
    ASSERT_TRUE(found);
    const platform::FileHandle h = platform::FileOpen(name, platform::OpenMode::Read);
    int64_t size = 0;
    const platform::FileId before = platform::FileIdentity(h, size);
    EXPECT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(before, found->id);
    EXPECT_EQ(before.written, found->id.written);
    EXPECT_NE(before.written, 0u);

    const int fd = ::open(name.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "wxyz", 4, 0), 4);
    ::close(fd);
    if (c.thenNs >= 0) {
      const struct timespec then[2] = {{past, c.thenNs}, {past, c.thenNs}};
      ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), then, 0), 0);
    }
    const platform::FileId after = platform::FileIdentity(h, size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(after, before);  // the same file
    EXPECT_NE(after.written, before.written);
    const auto again = platform::FindFile(name, platform::attr::kArchive);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id.written, after.written);
    platform::FileClose(h);
    EXPECT_EQ(platform::IoResult(), 0);
  }
}

}  // namespace
