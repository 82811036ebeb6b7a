// FileCreateNew: a file that must not exist yet, under exactly its name.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/files_support.h"
#include "platform/io_result.h"

namespace {

using files_test::TempDir;

// Checks that creating a new file takes the last part of the path literally, while its directory
// part is still matched without regard to case. Each test works in its own TempDir, calls
// FileCreateNew and then reads IoResult() before the next file call, since a pending result makes
// later operations do nothing.
TEST(FileCreateNew, CreatesTheExactNameBesideACaseVariant) {
#ifdef _WIN32
  GTEST_SKIP() << "the file system ignores case: no two names differ only in case";
#endif
  TempDir dir;
  dir.Write("Hatch.tvn", "keep me");
  const platform::FileHandle h = platform::FileCreateNew(dir.Path("hatch.tvn"));
  ASSERT_EQ(platform::IoResult(), 0);
  platform::FileWrite(h, "new", 3);
  platform::FileClose(h);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(dir.Read("Hatch.tvn"), "keep me");
  EXPECT_EQ(dir.Read("hatch.tvn"), "new");
}

TEST(FileCreateNew, AnExistingFileIsAccessDeniedAndKept) {
  TempDir dir;
  dir.Write("hatch.tvn", "old");
  EXPECT_EQ(platform::FileCreateNew(dir.Path("hatch.tvn")), platform::kNoFile);
  EXPECT_EQ(platform::IoResult(), 5);
  EXPECT_EQ(dir.Read("hatch.tvn"), "old");
}

TEST(FileCreateNew, DirectoryPartStillResolvedWithoutCase) {
  TempDir dir;
  dir.Dir("cfg");
  // CFG resolves to the existing cfg while Hatch.TVN keeps its spelling; the backslash works as a
  // separator.
  const platform::FileHandle h = platform::FileCreateNew(dir.Path("CFG") + "\\Hatch.TVN");
  ASSERT_EQ(platform::IoResult(), 0);
  platform::FileClose(h);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_TRUE(dir.Exists("cfg/Hatch.TVN"));
}

}  // namespace
