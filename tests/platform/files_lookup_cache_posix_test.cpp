// The case-insensitive lookup reads a directory once and keeps its listing
// while the directory is unchanged: the program's own changes are applied
// to the listing, anyone else's make it be read again.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "files_support.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/posix/files_posix.h"

namespace {

using files_test::TempDir;

// A modification time that cannot be the one the directory had: a change
// by someone else within the same clock tick is made visible this way.
void Retouch(const std::string& dir, int seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

TEST(LookupCache, OneReadForManyMissingNamesAndOwnChanges) {
  TempDir dir;
  for (int i = 0; i < 50; ++i) dir.Write("other" + std::to_string(i), "x");
  dir.Write("HATCH.TVN", "h");
  const uint64_t reads = platform::backend::DirectoryReads();
  // Lookups of names that are missing exactly, changes of our own between them.
  EXPECT_EQ(platform::NativePath(dir.Path("hatch.tvn")), dir.Path("HATCH.TVN"));
  EXPECT_EQ(platform::NativePath(dir.Path("hatch.bak")), dir.Path("hatch.bak"));
  platform::FileRename(dir.Path("hatch.tvn"), dir.Path("Hatch.Bak"));
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(platform::NativePath(dir.Path("hatch.bak")), dir.Path("Hatch.Bak"));
  EXPECT_EQ(platform::NativePath(dir.Path("hatch.tvn")), dir.Path("hatch.tvn"));
  ASSERT_TRUE(platform::FileLink(dir.Path("Hatch.Bak"), dir.Path("NEW.TVN")));
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(platform::NativePath(dir.Path("new.tvn")), dir.Path("NEW.TVN"));
  platform::FileErase(dir.Path("new.tvn"));
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(platform::NativePath(dir.Path("new.tvn")), dir.Path("new.tvn"));
  const platform::FileHandle h = platform::FileCreateNew(dir.Path("Made.Tvn"));
  ASSERT_EQ(platform::IoResult(), 0);
  platform::FileClose(h);
  EXPECT_EQ(platform::NativePath(dir.Path("made.tvn")), dir.Path("Made.Tvn"));
  platform::FileReplace(dir.Path("made.tvn"), dir.Path("Other.Tvn"));
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(platform::NativePath(dir.Path("made.tvn")), dir.Path("made.tvn"));
  EXPECT_EQ(platform::NativePath(dir.Path("OTHER.TVN")), dir.Path("Other.Tvn"));
  EXPECT_EQ(platform::backend::DirectoryReads() - reads, 1u);
}

TEST(LookupCache, ChangesByOthersAreSeen) {
  TempDir dir;
  dir.Write("HATCH.TVN", "h");
  EXPECT_EQ(platform::NativePath(dir.Path("hatch.tvn")), dir.Path("HATCH.TVN"));
  // Someone else renames the file and adds a variant.
  ASSERT_EQ(::rename(dir.Path("HATCH.TVN").c_str(), dir.Path("hatch.TVN").c_str()), 0);
  dir.Write("Nodefile.tvn", "n");
  Retouch(dir.Path(""), 1000);
  EXPECT_EQ(platform::NativePath(dir.Path("HATCH.tvn")), dir.Path("hatch.TVN"));
  EXPECT_EQ(platform::NativePath(dir.Path("NODEFILE.TVN")), dir.Path("Nodefile.tvn"));
  // Of two variants the one that sorts first byte-wise, also after a change.
  dir.Write("NODEFILE.tvn", "m");
  Retouch(dir.Path(""), 2000);
  EXPECT_EQ(platform::NativePath(dir.Path("nodefile.TVN")), dir.Path("NODEFILE.tvn"));
  ASSERT_EQ(::unlink(dir.Path("NODEFILE.tvn").c_str()), 0);
  Retouch(dir.Path(""), 3000);
  EXPECT_EQ(platform::NativePath(dir.Path("nodefile.TVN")), dir.Path("Nodefile.tvn"));
}

}  // namespace
