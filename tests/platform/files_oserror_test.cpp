// The run-time error numbers that failed calls of the operating system
// leave, through the file layer, on every backend: a missing file is 2, a
// missing directory 3, a name that is taken 5. Only the file layer itself
// touches the scratch directory, so these run unchanged on Windows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"

namespace {

namespace attr = platform::attr;

// Each test gets its own directory holding file.tvn ("old"), taken.bak ("other") and an empty
// directory sub. The tests read results through IoResult, which hands over the pending number and
// clears it.
class OsErrorTest : public testing::Test {
 protected:
  void SetUp() override {
    // Drops a result an earlier test may have left, so the assertion at the end sees only failures
    // of this set-up.
    platform::IoResult();
    std::string pattern = (std::filesystem::temp_directory_path() / "tolupd-oserr-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and pattern holds the
    // real directory name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The trailing slash lets the tests append a relative name directly.
    root_ = pattern + "/";
    MakeFile("file.tvn", "old");
    MakeFile("taken.bak", "other");
    platform::MakeDir(root_ + "sub");
    ASSERT_EQ(platform::IoResult(), 0);
  }
  // Disarms fault injection before anything else, so no later test inherits it. The error_code
  // overload keeps a failed removal from throwing out of the tear-down.
  void TearDown() override {
    platform::InjectFileFailure(0, 0);
    platform::IoResult();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // The three calls run without checks between them, and the one assertion at the end covers them
  // all. A failed ASSERT leaves only this helper, so the calling test goes on.
  void MakeFile(const std::string& rel, const std::string& bytes) {
    const platform::FileHandle h = platform::FileCreate(root_ + rel);
    platform::FileWrite(h, bytes.data(), static_cast<int64_t>(bytes.size()));
    platform::FileClose(h);
    ASSERT_EQ(platform::IoResult(), 0) << rel;
  }
  // Returns at most 64 bytes, enough for the short texts used here. A pending failure yields
  // "<unreadable>", which matches no expected content and so fails the comparison.
  std::string Contents(const std::string& rel) {
    const platform::FileHandle h = platform::FileOpen(root_ + rel, platform::OpenMode::Read);
    std::string out(64, '\0');
    out.resize(static_cast<size_t>(platform::FileRead(h, out.data(), 64)));
    platform::FileClose(h);
    return platform::IoResult() == 0 ? out : "<unreadable>";
  }

  std::string root_;
};

// The root is passed in rather than captured, so the table can be built from plain lambdas. It
// arrives with its trailing slash.
struct ErrorCase {
  const char* what;
  int want;
  std::function<void(const std::string& root)> call;
};

TEST_F(OsErrorTest, FailedCallsLeaveTheirNumbers) {
  using platform::OpenMode;
  // The number depends on which part of the name is missing: for "none.tvn" the parent exists and
  // the result is 2, for "nodir/file.tvn" the parent itself is missing and the result is 3.
  // Searching for "sub" gives 2 because the mask lacks kDirectory, so the directory does not count
  // as a match.
  const ErrorCase cases[] = {
      {"open a missing file", 2,
       [](const std::string& r) { platform::FileOpen(r + "none.tvn", OpenMode::Read); }},
      {"open in a missing directory", 3,
       [](const std::string& r) { platform::FileOpen(r + "nodir/file.tvn", OpenMode::Read); }},
      {"create in a missing directory", 3,
       [](const std::string& r) { platform::FileCreate(r + "nodir/new.tvn"); }},
      {"open a directory as a file", 5,
       [](const std::string& r) { platform::FileOpen(r + "sub", OpenMode::Read); }},
      {"search a missing file", 2,
       [](const std::string& r) { platform::FindFile(r + "none.tvn", attr::kArchive); }},
      {"search in a missing directory", 3,
       [](const std::string& r) { platform::FindFile(r + "nodir/file.tvn", attr::kArchive); }},
      {"search a directory as a file", 2,
       [](const std::string& r) { platform::FindFile(r + "sub", attr::kArchive); }},
      {"rename onto an existing file", 5,
       [](const std::string& r) { platform::FileRename(r + "file.tvn", r + "taken.bak"); }},
      {"rename a missing file", 2,
       [](const std::string& r) { platform::FileRename(r + "none.tvn", r + "x.bak"); }},
      {"rename into a missing directory", 3,
       [](const std::string& r) { platform::FileRename(r + "file.tvn", r + "nodir/file.bak"); }},
      {"erase a missing file", 2,
       [](const std::string& r) { platform::FileErase(r + "none.tvn"); }},
      {"erase a directory", 5, [](const std::string& r) { platform::FileErase(r + "sub"); }},
      {"make an existing directory", 5, [](const std::string& r) { platform::MakeDir(r + "sub"); }},
      {"make a directory over a file", 5,
       [](const std::string& r) { platform::MakeDir(r + "file.tvn"); }},
      {"make a directory in a missing one", 3,
       [](const std::string& r) { platform::MakeDir(r + "nodir/sub"); }},
      {"change to a missing directory", 3,
       [](const std::string& r) { platform::ChangeDir(r + "nodir"); }},
      {"attributes of a missing file", 2,
       [](const std::string& r) { platform::GetFileAttr(r + "none.tvn"); }},
  };
  // The cases share one directory and run in order, so each call has to fail without changing
  // anything. A call that wrongly succeeded could upset later cases or the content checks below.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.call(root_);
    // Taking the number also clears it, so the next case starts with none pending.
    EXPECT_EQ(platform::IoResult(), c.want);
  }
  // None of the failures touched what was there.
  EXPECT_EQ(Contents("file.tvn"), "old");
  EXPECT_EQ(Contents("taken.bak"), "other");
}

TEST_F(OsErrorTest, RenameToAFreeNameMovesTheFile) {
  platform::FileRename(root_ + "file.tvn", root_ + "file.bak");
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(Contents("file.bak"), "old");
  // The old name must be gone as well; a copy that left it behind would make this search succeed.
  platform::FindFile(root_ + "file.tvn", attr::kArchive);
  EXPECT_EQ(platform::IoResult(), 2);
}

TEST_F(OsErrorTest, SearchReportsSizeAndTheNameOnDisk) {
  const auto found = platform::FindFile(root_ + "file.tvn", attr::kArchive);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "file.tvn");
  EXPECT_EQ(found->size, 3);
  EXPECT_FALSE(found->attr & (attr::kDirectory | attr::kHidden | attr::kSysFile));
  // The same directory that gives 2 with kArchive alone is found once kDirectory is added to the
  // mask.
  const auto dir = platform::FindFile(root_ + "sub", attr::kArchive | attr::kDirectory);
  ASSERT_TRUE(dir.has_value());
  EXPECT_TRUE(dir->attr & attr::kDirectory);
}

TEST_F(OsErrorTest, BackslashNamesWorkEverywhere) {
  // Only the last separator is a backslash. The file is made with a forward slash, so the search
  // has to treat both spellings as the same entry.
  std::string dos = root_ + "sub\\new.tvn";
  MakeFile("sub/new.tvn", "abc");
  const auto found = platform::FindFile(dos, attr::kArchive);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size, 3);
}

}  // namespace
