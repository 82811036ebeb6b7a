// Names of the program's form on a case-sensitive file system: separators,
// the drive letter and the case-insensitive lookup of each component.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/files_support.h"
#include "platform/io_result.h"

namespace {

using files_test::FilesTest;

class PathTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    tmp.Dir("srv");
    tmp.Dir("srv/bbs");
    tmp.Dir("srv/bbs/cfg");
    tmp.Write("srv/bbs/cfg/HATCH.TVN", "old");
    tmp.Write("srv/bbs/cfg/Data.txt", "upper");  // two names that differ in case only
    tmp.Write("srv/bbs/cfg/data.txt", "lower");
    tmp.Write("srv/bbs/cfg/mIx", "m");  // three that match "MIX" without regard to case
    tmp.Write("srv/bbs/cfg/Mix", "M");
    tmp.Write("srv/bbs/cfg/miX", "x");
  }
};

struct PathCase {
  const char* given;     // relative to the scratch directory
  const char* expected;  // relative to the scratch directory
};

TEST_F(PathTest, ResolvesEachComponent) {
#ifdef _WIN32
  GTEST_SKIP() << "no case lookup: the file system ignores case";
#endif
  const PathCase cases[] = {
      {"srv/bbs/cfg/hatch.tvn", "srv/bbs/cfg/HATCH.TVN"},     // case-insensitive fallback
      {"SRV/BBS/CFG/", "srv/bbs/cfg/"},                       // upper-cased directories, trailing /
      {"SRV\\BBS\\CFG\\hatch.tvn", "srv/bbs/cfg/HATCH.TVN"},  // backslashes
      {"srv\\bbs/cfg\\Hatch.Tvn", "srv/bbs/cfg/HATCH.TVN"},   // both separators mixed
      {"srv/bbs/cfg/data.txt", "srv/bbs/cfg/data.txt"},       // an exact match wins
      {"srv/bbs/cfg/Data.txt", "srv/bbs/cfg/Data.txt"},
      {"srv/bbs/cfg/DATA.TXT", "srv/bbs/cfg/Data.txt"},       // of two, the first byte-wise
      {"srv/bbs/cfg/MIX", "srv/bbs/cfg/Mix"},                 // of three, the first byte-wise
      {"srv//bbs///cfg/HATCH.TVN", "srv/bbs/cfg/HATCH.TVN"},  // doubled separators
      {"SRV/NOPE/HATCH.TVN", "srv/NOPE/HATCH.TVN"},           // after a missing part, kept as given
      {"srv/bbs/cfg/NEW.TVN", "srv/bbs/cfg/NEW.TVN"},         // a new name keeps its case
      {"srv/BBS/../bbs/cfg/hatch.tvn", "srv/bbs/../bbs/cfg/HATCH.TVN"},  // ".." kept
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(platform::NativePath(tmp.Path(c.given)), tmp.Path(c.expected)) << c.given;
}

TEST_F(PathTest, DriveLetterIsDropped) {
#ifdef _WIN32
  GTEST_SKIP() << "the drive letter is kept on Windows";
#endif
  const PathCase cases[] = {
      {"C:\\x\\y", "/x/y"}, {"c:/x", "/x"}, {"D:rel\\f", "rel/f"},
      {"C:", ""},           {"C:\\", "/"},  {"1:x", "1:x"},  // not a drive letter
  };
  for (const PathCase& c : cases) EXPECT_EQ(platform::NativePath(c.given), c.expected) << c.given;
  // With the drive in front of an absolute name, the file is still found.
  std::string dos = "C:" + tmp.Path("SRV\\BBS\\CFG\\hatch.tvn");
  EXPECT_EQ(platform::NativePath(dos), tmp.Path("srv/bbs/cfg/HATCH.TVN"));
  const auto found = platform::FindFile(dos, platform::attr::kArchive);
  ASSERT_TRUE(found.has_value()) << platform::IoResult();
  EXPECT_EQ(found->name, "HATCH.TVN");
  EXPECT_EQ(found->size, 3);
}

TEST_F(PathTest, CreateUsesExistingNameOrGivenOne) {
#ifdef _WIN32
  GTEST_SKIP() << "no case lookup: the file system ignores case";
#endif
  // An entry matching without regard to case is the one written.
  auto h = platform::FileCreate(tmp.Path("SRV/BBS/CFG/hatch.tvn"));
  platform::FileWrite(h, "new", 3);
  platform::FileClose(h);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(tmp.Read("srv/bbs/cfg/HATCH.TVN"), "new");
  EXPECT_FALSE(tmp.Exists("srv/bbs/cfg/hatch.tvn"));
  // Otherwise the last component is used as given, in a resolved directory.
  h = platform::FileCreate(tmp.Path("SRV/BBS/CFG/Fresh.Tvn"));
  platform::FileClose(h);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_TRUE(tmp.Exists("srv/bbs/cfg/Fresh.Tvn"));
}

TEST_F(PathTest, NameWithNulNamesNoFile) {
  const std::string name = tmp.Path("srv/bbs/cfg/HATCH.TVN") + std::string("\0x", 2);
  EXPECT_EQ(platform::FileOpen(name, platform::OpenMode::Read), platform::kNoFile);
  EXPECT_EQ(platform::IoResult(), 3);
  platform::FileErase(name);
  EXPECT_EQ(platform::IoResult(), 3);
  EXPECT_TRUE(tmp.Exists("srv/bbs/cfg/HATCH.TVN"));
}

}  // namespace
