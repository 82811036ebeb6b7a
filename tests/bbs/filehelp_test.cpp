// The file helpers: results of opening, creating and appending with missing
// files and directories, erasing read-only files, directory creation, file
// sizes by name, and the small text conversions.
#include "bbs/filehelp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/recfile.h"
#include "platform/textfile.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

// Puts a name prefix of its own on the scratch directory the tests in this file write to.
class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("tolupd-filehelp-") {}
};

// Every test leaves no pending result behind.
class FileHelp : public testing::Test {
 protected:
  // The injection is switched off first so that it cannot hit a later operation. IoPending is
  // checked before IoResult, because IoResult takes the pending result away and the check would
  // then always pass.
  void TearDown() override {
    platform::InjectFileFailure(0, 0);
    EXPECT_FALSE(platform::IoPending());
    platform::IoResult();
  }
  // googletest builds a new fixture object for each TEST_F, so every test starts with a directory
  // of its own.
  TempDir dir_;
};

// ---------------------------------------------------------------------------
// Record files.

TEST_F(FileHelp, OpenRecordFileMissingWithoutCreate) {
  platform::RecordFile f;
  f.name = dir_.File("area.dat");
  // Without the create flag, a missing file in an existing directory gives 2. Below, a missing
  // directory gives 3. Neither call may leave anything on disk.
  EXPECT_EQ(bbs::OpenRecordFile(f, 16, false), 2);
  EXPECT_FALSE(platform::RecIsOpen(f));
  EXPECT_FALSE(fs::exists(f.name));

  f.name = dir_.File("nodir/area.dat");
  EXPECT_EQ(bbs::OpenRecordFile(f, 16, false), 3);
  EXPECT_FALSE(fs::exists(dir_.File("nodir")));
}

TEST_F(FileHelp, OpenRecordFileCreatesFileAndMissingDirectories) {
  // The first name needs only the file, the second also needs the two directories above it.
  for (const char* name : {"area.dat", "one/two/area.dat"}) {
    platform::RecordFile f;
    f.name = dir_.File(name);
    ASSERT_EQ(bbs::OpenRecordFile(f, 4, true), 0) << name;
    EXPECT_TRUE(platform::RecIsOpen(f)) << name;
    EXPECT_EQ(platform::RecCount(f), 0);
    // The record size is 4, so "ABCD" is exactly one record and the whole file.
    platform::RecWrite(f, "ABCD");
    platform::RecClose(f);
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(ReadFile(dir_.File(name)), "ABCD") << name;
  }
}

TEST_F(FileHelp, OpenRecordFileKeepsAnExistingFile) {
  WriteFile(dir_.File("area.dat"), "12345678");
  platform::RecordFile f;
  f.name = dir_.File("area.dat");
  ASSERT_EQ(bbs::OpenRecordFile(f, 4, true), 0);
  // 8 bytes in records of 4 make 2 records. A count of 0 would mean that the create flag had
  // emptied a file that was already there.
  EXPECT_EQ(platform::RecCount(f), 2);
  platform::RecClose(f);
  platform::IoResult();
  EXPECT_EQ(ReadFile(f.name), "12345678");
}

TEST_F(FileHelp, CreateRecordFileEmptiesAndCreatesDirectories) {
  WriteFile(dir_.File("old.dat"), "content");
  platform::RecordFile f;
  f.name = dir_.File("old.dat");
  // Unlike OpenRecordFile with its create flag, this call discards what an existing file holds.
  ASSERT_EQ(bbs::CreateRecordFile(f, 8), 0);
  platform::RecClose(f);
  platform::IoResult();
  EXPECT_EQ(ReadFile(dir_.File("old.dat")), "");

  f.name = dir_.File("a/b/c/new.dat");
  ASSERT_EQ(bbs::CreateRecordFile(f, 8), 0);
  platform::RecClose(f);
  platform::IoResult();
  EXPECT_TRUE(fs::is_regular_file(dir_.File("a/b/c/new.dat")));
}

TEST_F(FileHelp, CreateRecordFileGivesTheFirstResultWhenTheDirectoryCannotBeMade) {
  WriteFile(dir_.File("plain"), "x");  // a file where a directory is wanted
  platform::RecordFile f;
  f.name = dir_.File("plain/sub/new.dat");
  // Only a non-zero result is required, so the test does not pin the code that a path leading
  // through a plain file gives. The plain file must survive the attempt to make a directory in its
  // place.
  const int r = bbs::CreateRecordFile(f, 8);
  EXPECT_NE(r, 0);
  EXPECT_FALSE(platform::RecIsOpen(f));
  EXPECT_EQ(ReadFile(dir_.File("plain")), "x");
}

TEST_F(FileHelp, OpenRecordFileFailingCloseRaises) {
  platform::RecordFile f;
  f.name = dir_.File("area.dat");
  // Operations: the open (fails: missing), the create, then the close.
  platform::InjectFileFailure(3, 101);
  // A failing close is raised, not returned as a result code. TearDown still expects no pending
  // result, so raising the failure must also use it up.
  EXPECT_THROW(bbs::OpenRecordFile(f, 4, true), platform::IoFailure);
}

// ---------------------------------------------------------------------------
// Text files.

TEST_F(FileHelp, OpenTextForReading) {
  platform::TextFile f;
  f.name = dir_.File("missing.txt");
  EXPECT_EQ(bbs::OpenTextForReading(f), 2);
  WriteFile(dir_.File("here.txt"), "line\r\n");
  // The variable can take another name because the failed open left it closed.
  f.name = dir_.File("here.txt");
  EXPECT_EQ(bbs::OpenTextForReading(f), 0);
  EXPECT_EQ(f.mode, platform::TextMode::Input);
  platform::TextClose(f);
  platform::IoResult();
}

TEST_F(FileHelp, CreateTextFileCreatesMissingDirectories) {
  platform::TextFile f;
  f.name = dir_.File("x/y/new.txt");
  ASSERT_EQ(bbs::CreateTextFile(f), 0);
  platform::TextWriteLn(f, "hello");
  platform::TextClose(f);
  ASSERT_EQ(platform::IoResult(), 0);
  // TextWriteLn ends the line with CR LF on every platform, so the bytes are compared with both
  // characters.
  EXPECT_EQ(ReadFile(dir_.File("x/y/new.txt")), "hello\r\n");
}

TEST_F(FileHelp, AppendTextFileToMissingAndExistingFiles) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: missing
    const char* after;
  };
  const Case cases[] = {
      {"missing.txt", nullptr, "new\r\n"},
      {"deep/dir/missing.txt", nullptr, "new\r\n"},
      {"existing.txt", "old\r\n", "old\r\nnew\r\n"},
  };
  for (const Case& c : cases) {
    // With a null pointer nothing is written beforehand, so AppendTextFile has to create the file
    // itself, and for the second case its directories too.
    if (c.before) WriteFile(dir_.File(c.name), c.before);
    platform::TextFile f;
    f.name = dir_.File(c.name);
    ASSERT_EQ(bbs::AppendTextFile(f), 0) << c.name;
    platform::TextWriteLn(f, "new");
    platform::TextClose(f);
    ASSERT_EQ(platform::IoResult(), 0);
    EXPECT_EQ(ReadFile(dir_.File(c.name)), c.after) << c.name;
  }
}

TEST_F(FileHelp, AppendTextFileNeverEmptiesAFileItCannotOpen) {
  WriteFile(dir_.File("locked.txt"), "keep");
  platform::TextFile f;
  f.name = dir_.File("locked.txt");
  platform::InjectFileFailure(1, 5);
  // Code 5 must come back as it is. If the helper answered every failed open by creating the file,
  // "keep" would be lost; only a missing file may lead to a create.
  EXPECT_EQ(bbs::AppendTextFile(f), 5);
  EXPECT_EQ(ReadFile(dir_.File("locked.txt")), "keep");
}

// ---------------------------------------------------------------------------
// Erasing.

TEST_F(FileHelp, EraseFileRetry) {
  EXPECT_EQ(bbs::EraseFileRetry(dir_.File("missing")), 2);

  WriteFile(dir_.File("plain"), "x");
  EXPECT_EQ(bbs::EraseFileRetry(dir_.File("plain")), 0);
  EXPECT_FALSE(fs::exists(dir_.File("plain")));

  WriteFile(dir_.File("readonly"), "x");
  platform::SetFileAttr(dir_.File("readonly"), platform::attr::kReadOnly);
  ASSERT_EQ(platform::IoResult(), 0);
  // POSIX lets a read-only file be deleted when its directory is writable, so this may succeed at
  // the first attempt. The next test forces the refusal.
  EXPECT_EQ(bbs::EraseFileRetry(dir_.File("readonly")), 0);
  EXPECT_FALSE(fs::exists(dir_.File("readonly")));
}

TEST_F(FileHelp, EraseFileRetryClearsAttributesAfterAccessDenied) {
  // The first delete is refused as a read-only file is by the PC file
  // system; the helper clears the attributes and deletes once more.
  WriteFile(dir_.File("readonly"), "x");
  platform::SetFileAttr(dir_.File("readonly"), platform::attr::kReadOnly);
  ASSERT_EQ(platform::IoResult(), 0);
  platform::InjectFileFailure(1, 5);
  // Counted from here, so that the attribute change of the setup is left out of the three
  // operations expected below.
  const uint64_t before = platform::FileOperationCount();
  EXPECT_EQ(bbs::EraseFileRetry(dir_.File("readonly")), 0);
  EXPECT_EQ(platform::FileOperationCount() - before, 3u);  // delete, attributes, delete
  EXPECT_FALSE(fs::exists(dir_.File("readonly")));
}

// ---------------------------------------------------------------------------
// Directories and sizes.

TEST_F(FileHelp, ForceDirectory) {
  // An empty path is refused, while the root at the end of the test succeeds although there is
  // nothing to create.
  EXPECT_FALSE(bbs::ForceDirectory(""));
  EXPECT_TRUE(bbs::ForceDirectory(dir_.File("a/b/c/")));
  EXPECT_TRUE(fs::is_directory(dir_.File("a/b/c")));
  EXPECT_TRUE(bbs::ForceDirectory(dir_.File("a/b/c")));  // exists already
  // Backslashes separate directories as well, on POSIX too: this makes d, then e, then f, not one
  // directory with backslashes in its name.
  EXPECT_TRUE(bbs::ForceDirectory(dir_.File("d\\e\\f\\")));
  EXPECT_TRUE(fs::is_directory(dir_.File("d/e/f")));
  WriteFile(dir_.File("file"), "x");
  // A plain file is no directory, whether it is the last part of the path or one in the middle.
  EXPECT_FALSE(bbs::ForceDirectory(dir_.File("file")));
  EXPECT_FALSE(bbs::ForceDirectory(dir_.File("file/sub")));
  EXPECT_TRUE(bbs::ForceDirectory("/"));
}

TEST_F(FileHelp, FileSizeByName) {
  WriteFile(dir_.File("data.bin"), std::string(1234, 'z'));
  WriteFile(dir_.File("empty.bin"), "");
  WriteFile(dir_.File(".hidden"), "hidden");  // hidden by its name on POSIX
  platform::SetFileAttr(dir_.File(".hidden"), platform::attr::kHidden);  // and on Windows
  platform::IoResult();
  fs::create_directory(dir_.File("sub"));
  EXPECT_EQ(bbs::FileSizeByName(dir_.File("data.bin")), 1234u);
  // Zero stands for an empty file as well as for a missing one, a directory or a hidden file, so a
  // caller cannot tell these apart by the size.
  EXPECT_EQ(bbs::FileSizeByName(dir_.File("empty.bin")), 0u);
  EXPECT_EQ(bbs::FileSizeByName(dir_.File("missing.bin")), 0u);
  EXPECT_EQ(bbs::FileSizeByName(dir_.File("sub")), 0u);
  // The file holds 6 bytes, but hidden files are not found by this lookup.
  EXPECT_EQ(bbs::FileSizeByName(dir_.File(".hidden")), 0u);
  EXPECT_EQ(bbs::FileSizeByName(dir_.File("nodir/x")), 0u);
}

// ---------------------------------------------------------------------------
// Text conversions.

TEST(ReplaceCharsInSet, Cases) {
  struct Case {
    const char* text;
    const char* set;
    char with;
    const char* out;
  };
  const Case cases[] = {
      {"", "abc", '_', ""},
      {"a b.c", " .", '_', "a_b_c"},
      {"nothing", "xyz", '-', "nothing"},
      {"aaa", "a", 'b', "bbb"},
      {"path\\to/file", "\\/", '_', "path_to_file"},
  };
  for (const Case& c : cases) {
    // The replacement works in place and swaps one character for one, so the length never changes.
    std::string s = c.text;
    bbs::ReplaceCharsInSet(s, c.set, c.with);
    EXPECT_EQ(s, c.out) << c.text;
  }
}

TEST(ReplaceCharsInSet, CountedStringKeepsLengthAndBytesBehindIt) {
  LenStr<8> s;
  // This fills the length byte too; Set then makes the length 3. The bytes behind it stay 'a', a
  // character of the set, so a loop running past the length would change them and be noticed.
  std::memset(&s, 'a', sizeof s);
  s.Set("a.a");
  bbs::ReplaceCharsInSet(s, "a", 'x');
  EXPECT_EQ(s.Str(), "x.x");
  EXPECT_EQ(s.chars[3], 'a');  // behind the length: untouched
  LenStr<8> empty;
  // With length 0 even the first character lies behind the text and must stay.
  empty.len = 0;
  std::memset(empty.chars, 'a', sizeof empty.chars);
  bbs::ReplaceCharsInSet(empty, "a", 'x');
  EXPECT_EQ(empty.len, 0);
  EXPECT_EQ(empty.chars[0], 'a');
}

TEST(Crc32OfText, CheckValues) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  // 0xCBF43926 is the well-known check value of CRC-32 for "123456789". The empty text gives 0
  // because the starting value and the final inversion cancel out.
  const Case cases[] = {
      {"", 0x00000000u},
      {"123456789", 0xCBF43926u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) EXPECT_EQ(bbs::Crc32OfText(c.text), c.crc) << c.text;
  // Bytes above 127 and NUL take part as unsigned values.
  EXPECT_EQ(bbs::Crc32OfText(std::string("\x00", 1)), 0xD202EF8Du);
  // Worked by hand: 0xFFFFFFFF with byte 0xFF selects table entry 0, which is 0; the shift leaves
  // 0x00FFFFFF, and the inversion gives 0xFF000000. The explicit length 1 matters for the NUL
  // above, where a plain C string would be empty.
  EXPECT_EQ(bbs::Crc32OfText(std::string("\xFF", 1)), 0xFF000000u);
  EXPECT_NE(bbs::Crc32OfText(std::string("\xFF", 1)), bbs::Crc32OfText(std::string("\x7F", 1)));
}

TEST(LenStrToChars, CopiesCharactersOnly) {
  char field[8];
  // The dots show which bytes the copy wrote: no terminator and no padding may follow "abc".
  std::memset(field, '.', sizeof field);
  LenStr<20> s;
  s.Set("abc");
  bbs::LenStrToChars(field, s);
  EXPECT_EQ(std::string(field, sizeof field), "abc.....");

  s.Set("0123456789ABCDEF");  // longer than the field: cut to it
  // 16 characters meet a field of 8, so the first 8 are kept and the field ends without a NUL.
  bbs::LenStrToChars(field, s);
  EXPECT_EQ(std::string(field, sizeof field), "01234567");

  uint8_t bytes[4] = {9, 9, 9, 9};
  LenStr<3> t;
  t.len = 0;
  // A byte array is accepted as well, and an empty text writes nothing to it.
  bbs::LenStrToChars(bytes, t);
  EXPECT_EQ(bytes[0], 9);
}

}  // namespace
