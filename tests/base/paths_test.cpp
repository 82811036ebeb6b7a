/*
 * Checks how path names are split at their last separator and how a separator is added to a
 * directory name. Both slash and backslash count on every system, and a drive's colon ends a
 * directory part without being a separator itself. The tests are tables of names and expected
 * results.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Each name with its directory part, the directory that holds it and its
// last part.
TEST(Paths, DirectoryAndLastPart) {
  struct Case {
    const char* name;
    const char* dir;
    const char* holder;
    const char* last;
  };
  // The holder differs from the directory part only where that part is empty: it is then ".", so
  // "area.dat" gives "" and ".".
  const Case cases[] = {
      {"area.dat", "", ".", "area.dat"},
      {"C:area.dat", "C:", "C:", "area.dat"},
      {"C:\\BBS\\area.dat", "C:\\BBS\\", "C:\\BBS\\", "area.dat"},
      {"bbs/cfg/a.dat", "bbs/cfg/", "bbs/cfg/", "a.dat"},
      {"mixed\\cfg/a.dat", "mixed\\cfg/", "mixed\\cfg/", "a.dat"},
      {"\\a.dat", "\\", "\\", "a.dat"},
      {"dir\\", "dir\\", "dir\\", ""},
      {"", "", ".", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryPart(c.name), c.dir) << c.name;
    EXPECT_EQ(DirectoryOrDot(c.name), c.holder) << c.name;
    EXPECT_EQ(LastPart(c.name), c.last) << c.name;
  }
}

TEST(Paths, AppendSeparator) {
  struct Case {
    const char* dir;
    char sep;
    const char* want;
  };
  // A separator already at the end stays, even when the other kind is asked for: "cfg/" with a
  // backslash remains "cfg/". An empty name does get one.
  const Case cases[] = {
      {"cfg", '/', "cfg/"},    {"cfg", '\\', "cfg\\"}, {"cfg/", '\\', "cfg/"},
      {"cfg\\", '/', "cfg\\"}, {"", '\\', "\\"},       {"C:", '\\', "C:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppendSeparator(c.dir, c.sep), c.want) << c.dir;
  EXPECT_FALSE(EndsWithSeparator(""));
  EXPECT_TRUE(EndsWithSeparator("a/"));
  EXPECT_TRUE(EndsWithSeparator("a\\"));
  EXPECT_FALSE(EndsWithSeparator("a:"));
}

// The separator a directory name is given: the one it uses last, else the
// system's own.
TEST(Paths, WithSeparatorItUses) {
  const std::string own(1, kOwnSeparator);
  // The last separator decides in mixed names: "C:\\srv/cfg" gains a slash. "C:cfg" holds none, so
  // it takes the system's own, and an empty name stays empty, unlike with AppendSeparator.
  const std::pair<std::string, std::string> cases[] = {
      {"/srv/tolven/cfg", "/srv/tolven/cfg/"},
      {"C:\\TOLVEN\\CFG", "C:\\TOLVEN\\CFG\\"},
      {"C:\\srv/cfg", "C:\\srv/cfg/"},
      {"srv/tolven\\cfg", "srv/tolven\\cfg\\"},
      {"cfg", "cfg" + own},
      {"C:cfg", "C:cfg" + own},
      {"cfg/", "cfg/"},
      {"cfg\\", "cfg\\"},
      {"", ""},
  };
  for (const auto& [dir, want] : cases) EXPECT_EQ(WithSeparatorItUses(dir), want) << dir;
}

}  // namespace
}  // namespace platform
