// The I/O result convention and the two error-number tables.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/files_support.h"
#include "platform/io_result.h"

namespace {

using files_test::FilesTest;

// Exercises the single pending I/O result that the platform calls share: a failing call stores a
// code and a file name, later operations do nothing until IoResult() or IoCheck() takes it, and
// taking it resets it to zero. The fixture tests drive this through file calls and SetIoResult(),
// and the table tests check how errno and Windows error numbers are turned into those codes.
class IoResultTest : public FilesTest {};

TEST_F(IoResultTest, ReadingTheResultClearsIt) {
  platform::FileOpen(tmp.Path("missing.tvn"), platform::OpenMode::Read);
  EXPECT_TRUE(platform::IoPending());
  EXPECT_EQ(platform::IoResult(), 2);
  EXPECT_FALSE(platform::IoPending());
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(IoResultTest, SuccessLeavesZero) {
  const auto h = platform::FileCreate(tmp.Path("a.tvn"));
  EXPECT_EQ(platform::IoResult(), 0);
  platform::FileClose(h);
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(IoResultTest, OperationWhilePendingDoesNothing) {
  platform::FileOpen(tmp.Path("missing.tvn"), platform::OpenMode::Read);
  // Taken after the failed open, so only the create could still move the count.
  const uint64_t before = platform::FileOperationCount();
  const auto h = platform::FileCreate(tmp.Path("new.tvn"));
  EXPECT_EQ(h, platform::kNoFile);
  EXPECT_FALSE(tmp.Exists("new.tvn"));
  EXPECT_EQ(platform::FileOperationCount(), before);  // not even counted
  EXPECT_EQ(platform::IoResult(), 2);                 // the first result, unchanged
  EXPECT_EQ(platform::IoResultFile(), tmp.Path("missing.tvn"));
}

TEST_F(IoResultTest, LaterResultNeverHidesPendingOne) {
  platform::SetIoResult(2, "first");
  platform::SetIoResult(5, "second");
  EXPECT_EQ(platform::IoResultFile(), "first");
  EXPECT_EQ(platform::IoResult(), 2);
  // A zero never becomes pending, even when a file name comes with it.
  platform::SetIoResult(0, "ignored");
  EXPECT_FALSE(platform::IoPending());
}

TEST_F(IoResultTest, IoCheckRaisesNumberAndFile) {
  const std::string name = tmp.Path("missing.tvn");
  platform::FileOpen(name, platform::OpenMode::Read);
  try {
    platform::IoCheck();
    FAIL() << "no IoFailure";
  } catch (const platform::IoFailure& e) {
    EXPECT_EQ(e.Code(), 2);
    EXPECT_EQ(e.File(), name);
  }
  // The throw has taken the result, so a second check passes.
  EXPECT_FALSE(platform::IoPending());
  EXPECT_NO_THROW(platform::IoCheck());
}

struct ErrnoCase {
  int err;
  int code;
  const char* name;
};

// Several errno values share a code, so the mapping cannot be reversed: ENOTDIR, ENAMETOOLONG and
// ELOOP give 3. ENOTSOCK stands for values without an entry and gets 162, the same as EIO.
TEST(MapErrnoTest, Table) {
  const ErrnoCase cases[] = {
      {0, 0, "none"},
      {ENOENT, 2, "ENOENT"},
      {ENOTDIR, 3, "ENOTDIR"},
      {ENAMETOOLONG, 3, "ENAMETOOLONG"},
      {EACCES, 5, "EACCES"},
      {EPERM, 5, "EPERM"},
      {EEXIST, 5, "EEXIST"},
      {EBUSY, 5, "EBUSY"},
      {EISDIR, 5, "EISDIR"},
      {ETXTBSY, 5, "ETXTBSY"},
      {ENOTEMPTY, 5, "ENOTEMPTY"},
      {EMFILE, 4, "EMFILE"},
      {ENFILE, 4, "ENFILE"},
      {EBADF, 6, "EBADF"},
      {ENOMEM, 8, "ENOMEM"},
      {EINVAL, 12, "EINVAL"},
      {EXDEV, 17, "EXDEV"},
      {ENOSPC, 101, "ENOSPC"},
      {EFBIG, 101, "EFBIG"},
#ifdef EDQUOT
      {EDQUOT, 101, "EDQUOT"},
#endif
      {EIO, 162, "EIO"},
      {EROFS, 150, "EROFS"},
      {ELOOP, 3, "ELOOP"},
      {ENXIO, 152, "ENXIO"},
      {ESPIPE, 156, "ESPIPE"},
      {ENOTSOCK, 162, "unlisted: ENOTSOCK"},
  };
  for (const ErrnoCase& c : cases) EXPECT_EQ(platform::MapErrno(c.err), c.code) << c.name;
}

struct Win32Case {
  unsigned long err;
  int code;
};

// Some numbers pass through unchanged, such as 33 and 1006, while others are folded into codes the
// errno table also uses: 112 becomes 101, and 183 becomes 5.
TEST(MapWin32ErrorTest, Table) {
  const Win32Case cases[] = {
      {0, 0},  {2, 2},   {3, 3},   {5, 5},     {18, 18}, {19, 150}, {21, 152}, {31, 162},
      {32, 5}, {33, 33}, {80, 80}, {112, 101}, {145, 5}, {183, 5},  {206, 3},  {1006, 1006},
  };
  for (const Win32Case& c : cases) EXPECT_EQ(platform::MapWin32Error(c.err), c.code) << c.err;
}

// A file system that cannot flush (1, 50) has nothing to flush; a real
// failure of the flush keeps its code.
TEST(MapWin32ErrorTest, Flush) {
  // Apart from 1 and 50, numbers that are in both tables map as they do without a flush: 21 gives
  // 152 and 112 gives 101.
  const Win32Case cases[] = {
      {1, 0}, {50, 0}, {5, 5}, {6, 6}, {21, 152}, {112, 101}, {1117, 1117}, {0, 0},
  };
  for (const Win32Case& c : cases) EXPECT_EQ(platform::MapWin32FlushError(c.err), c.code) << c.err;
}

}  // namespace
