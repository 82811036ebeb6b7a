// The Win32 file and system backends where Windows differs from POSIX: the
// attributes the file search reports and honours, the read-only mark, names
// in UTF-8 (and in the ANSI code page), backslash names, shared opens,
// appending, the environment without regard to case, child processes and
// the clock.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <stdlib.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "platform/win32/standard_write.h"
#include "platform/win32/wide.h"
#include "win32_scratch.h"

namespace {

namespace attr = platform::attr;

using Win32FilesTest = win32test::ScratchTest;

// Checks the platform layer's file, path, environment and process calls against what Windows
// itself reports, mostly on real files under the fixture's scratch directory root_. File calls
// hand back their results while errors go through a shared code that platform::IoResult() returns,
// so a test reads it after a step or a run of steps. MakeFile and Contents go through the same
// layer, whereas direct Win32 calls give an independent view of the disk. The long-path tests
// check the name conversion on plain strings first, then a whole create, rename, read and erase
// sequence on disk.
TEST_F(Win32FilesTest, HiddenAndSystemFilesAreFoundOnlyWhenAskedFor) {
  const struct {
    const char* name;
    uint8_t set;
  } files[] = {{"plain.tvn", 0}, {"hidden.tvn", attr::kHidden}, {"system.tvn", attr::kSysFile}};
  for (const auto& f : files) {
    MakeFile(f.name, "x");
    // The archive mark goes along with the special one, so the cases below turn on the hidden or
    // system bit alone.
    if (f.set) platform::SetFileAttr(root_ + f.name, f.set | attr::kArchive);
    ASSERT_EQ(platform::IoResult(), 0);
  }
  const struct {
    const char* name;
    uint8_t mask;
    bool found;
  } cases[] = {
      {"plain.tvn", attr::kArchive, true},
      {"hidden.tvn", attr::kArchive, false},
      {"hidden.tvn", attr::kArchive | attr::kHidden, true},
      {"system.tvn", attr::kArchive, false},
      {"system.tvn", attr::kArchive | attr::kHidden, false},
      {"system.tvn", attr::kArchive | attr::kSysFile, true},
      {"system.tvn", attr::kAnyFile, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mask " + std::to_string(c.mask));
    // A special mark must be named in the mask to be matched: system.tvn searched with archive and
    // hidden is still not found. A file held back this way looks like a missing one, with no
    // result and code 2.
    const auto found = platform::FindFile(root_ + c.name, c.mask);
    EXPECT_EQ(found.has_value(), c.found);
    EXPECT_EQ(platform::IoResult(), c.found ? 0 : 2);
  }
  // The archive bit is masked out; what counts is that each special mark is reported without the
  // other.
  EXPECT_EQ(platform::GetFileAttr(root_ + "hidden.tvn") & (attr::kHidden | attr::kSysFile),
            attr::kHidden);
  EXPECT_EQ(platform::GetFileAttr(root_ + "system.tvn") & (attr::kHidden | attr::kSysFile),
            attr::kSysFile);
}

// Whether the system then refuses writes is its own affair (Wine lets the
// superuser write); what the layer does is set and report the mark.
TEST_F(Win32FilesTest, ReadOnlyMarkIsSetAndCleared) {
  MakeFile("ro.tvn", "keep");
  platform::SetFileAttr(root_ + "ro.tvn", attr::kReadOnly);
  ASSERT_EQ(platform::IoResult(), 0);
  // Asked of Windows directly, since a set and a get that were wrong in the same way would still
  // agree with each other.
  EXPECT_TRUE(::GetFileAttributesA((root_ + "ro.tvn").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(platform::GetFileAttr(root_ + "ro.tvn") & attr::kReadOnly);
  EXPECT_TRUE(
      platform::FindFile(root_ + "ro.tvn", attr::kArchive).has_value());  // not a special mark
  platform::SetFileAttr(root_ + "ro.tvn", 0);
  EXPECT_FALSE(platform::GetFileAttr(root_ + "ro.tvn") & attr::kReadOnly);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(Contents("ro.tvn"), "keep");
}

// Setting the PC marks leaves the file's other marks (not indexed) alone.
TEST_F(Win32FilesTest, SettingTheMarksKeepsNotIndexed) {
  MakeFile("ni.tvn", "keep");
  const std::string name = root_ + "ni.tvn";
  ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  // The mark is read back before the test relies on it, because a file system may not store it.
  if (!(::GetFileAttributesA(name.c_str()) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
    GTEST_SKIP() << "this file system keeps no such mark";
  // The order matters: the first round sets read-only, so the second, with 0, shows that it is
  // cleared while the not-indexed mark stays.
  for (const uint8_t marks : {attr::kReadOnly | attr::kArchive, 0}) {
    // A uint8_t would be printed as a character, hence the cast.
    SCOPED_TRACE(static_cast<int>(marks));
    platform::SetFileAttr(name, marks);
    ASSERT_EQ(platform::IoResult(), 0);
    const DWORD now = ::GetFileAttributesA(name.c_str());
    EXPECT_TRUE(now & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    EXPECT_EQ((now & FILE_ATTRIBUTE_READONLY) != 0, (marks & attr::kReadOnly) != 0);
  }
}

TEST_F(Win32FilesTest, NamesAreUtf8OnDisk) {
  MakeFile("caf\xC3\xA9.tvn", "utf8");  // "café.tvn"
  // The wide call skips the layer's own conversion, so it finds the file only if the two bytes C3
  // A9 became the single character U+00E9 on disk.
  EXPECT_NE(::GetFileAttributesW((std::filesystem::path(root_) / L"caf\u00E9.tvn").c_str()),
            INVALID_FILE_ATTRIBUTES);
  // The capital is C3 89 in UTF-8, so the match has to ignore case beyond ASCII.
  const auto found = platform::FindFile(root_ + "CAF\xC3\x89.TVN", attr::kArchive);  // "CAFÉ.TVN"
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->name, "caf\xC3\xA9.tvn");  // as it is on disk
  // A name that is not UTF-8 is read in the ANSI code page.
  if (::GetACP() == 1252) {
    // E9 opens a three-byte UTF-8 sequence and the dot cannot continue it, so the name is not
    // valid UTF-8. In code page 1252 the byte is the same accented letter, which leads to the file
    // made above.
    EXPECT_EQ(Contents("caf\xE9.tvn"), "utf8");
  }
}

TEST_F(Win32FilesTest, NativeNamesUseBackslashesAndKeepTheDrive) {
  EXPECT_EQ(platform::NativePath("cfg/sub/x.tvn"), "cfg\\sub\\x.tvn");
  EXPECT_EQ(platform::NativePath("C:/cfg/"), "C:\\cfg\\");
  // Without a backslash after the colon the path is relative to the current directory of drive C,
  // so adding one would name another place.
  EXPECT_EQ(platform::NativePath("C:cfg\\x"), "C:cfg\\x");
  MakeFile("mixed.tvn", "m");
  std::string slashes = root_;
  for (char& c : slashes)
    if (c == '\\') c = '/';
  EXPECT_TRUE(platform::FindFile(slashes + "MIXED.TVN", attr::kArchive).has_value());
}

TEST_F(Win32FilesTest, AFileNamedAsADirectoryIsAPathNotFound) {
  MakeFile("file.tvn", "x");
  // The trailing backslash asks for a directory, and the error is 3 (path not found), not 2 (file
  // not found).
  platform::GetFileAttr(root_ + "file.tvn\\");
  EXPECT_EQ(platform::IoResult(), 3);
  // root_ already ends in a backslash, so this also covers a doubled separator.
  EXPECT_TRUE(platform::GetFileAttr(root_ + "\\") & attr::kDirectory);
}

TEST_F(Win32FilesTest, NamesWithANulByteNameNoFile) {
  // The explicit length keeps the NUL and the b in the name; a plain literal would end at "a" and
  // name a valid file.
  platform::FileCreate(root_ + std::string("a\0b", 3));
  EXPECT_EQ(platform::IoResult(), 3);
}

TEST_F(Win32FilesTest, OpenFilesShareAndAppendGoesToTheEnd) {
  MakeFile("log.txt", "one ");
  const platform::FileHandle reader =
      platform::FileOpen(root_ + "log.txt", platform::OpenMode::Read);
  // The reader is still open here, so this succeeds only if both opens allow sharing.
  const platform::FileHandle appender = platform::FileOpenAppend(root_ + "log.txt");
  ASSERT_EQ(platform::IoResult(), 0);
  // The seek must not move the write: 4 bytes plus 3 at the end give 7, while a write at offset 0
  // would leave "two " with size 4.
  platform::FileSeek(appender, 0);
  platform::FileWrite(appender, "two", 3);
  EXPECT_EQ(platform::FileSize(appender), 7);
  platform::FileClose(appender);
  platform::FileClose(reader);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(Contents("log.txt"), "one two");
}

TEST_F(Win32FilesTest, ExclusiveCreationRefusesAnExistingName) {
  MakeFile("taken.tvn", "x");
  platform::FileCreateNew(root_ + "taken.tvn");
  // An existing name gives 5 (access denied), and the old content must not be truncated.
  EXPECT_EQ(platform::IoResult(), 5);
  EXPECT_EQ(Contents("taken.tvn"), "x");
}

TEST_F(Win32FilesTest, DirectoriesAndFreeSpace) {
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the clean-up; Windows does not remove a directory that is still current.
  const std::string before = platform::GetCurrentDir();
  ASSERT_FALSE(before.empty());
  platform::MakeDir(root_ + "sub");
  platform::ChangeDir(root_ + "sub\\");
  ASSERT_EQ(platform::IoResult(), 0);
  const std::string inside = platform::GetCurrentDir();
  EXPECT_NE(inside.back(), '\\');
  EXPECT_EQ(inside.substr(inside.size() - 4), "\\sub");
  EXPECT_GT(platform::DiskFree(""), 0);
  platform::ChangeDir(before);
  EXPECT_EQ(platform::IoResult(), 0);
  MakeFile("f.tvn", "x");
  EXPECT_GT(platform::DiskFree(root_ + "f.tvn"), 0);  // the drive that holds a file
  EXPECT_EQ(platform::DiskFree(root_ + "nodir\\x"), -1);
  platform::SyncDirectory(root_ + "f.tvn");
  EXPECT_EQ(platform::IoResult(), 0);
}

// Paths of MAX_PATH (260) units and more take the "\\?\" form, which the
// Win32 calls accept up to 32767 units.
TEST(Win32LongPaths, PrefixOfAFullPath) {
  using platform::win32::WithLongPathPrefix;
  // A drive path just gains the prefix, a share swaps its two leading backslashes for the UNC
  // form, and names already prefixed or in the device form stay as they are.
  const struct {
    const wchar_t* full;
    const wchar_t* want;
  } cases[] = {
      {L"C:\\cfg\\hatch.tvn", L"\\\\?\\C:\\cfg\\hatch.tvn"},
      {L"\\\\server\\share\\cfg\\", L"\\\\?\\UNC\\server\\share\\cfg\\"},
      {L"\\\\?\\C:\\cfg", L"\\\\?\\C:\\cfg"},
      {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithLongPathPrefix(c.full), c.want) << c.full;
}

TEST(Win32LongPaths, OnlyLongNamesTakeTheFullPrefixedForm) {
  using platform::win32::LongPathForm;
  // A short name comes back untouched, even its slashes and "..", and so does a device name such
  // as LPT1.
  EXPECT_EQ(LongPathForm(L"Z:/cfg/../cfg/hatch.tvn"), L"Z:/cfg/../cfg/hatch.tvn");
  EXPECT_EQ(LongPathForm(L"LPT1"), L"LPT1");
  EXPECT_EQ(LongPathForm(L""), L"");
  // 300 units, with forward slashes and a "..": resolved, then prefixed.
  const std::wstring part(96, L'd');
  // The ".." cancels the first part, leaving three of 96 units. Those 288 units alone exceed 260,
  // so the resolved name still needs the prefix.
  const std::wstring name = L"Z:/cfg/" + part + L"/../" + part + L"/" + part + L"/" + part + L"/x";
  EXPECT_EQ(LongPathForm(name), L"\\\\?\\Z:\\cfg\\" + part + L"\\" + part + L"\\" + part + L"\\x");
  const std::wstring prefixed = L"\\\\?\\Z:\\" + part + L"\\" + part + L"\\" + part;
  EXPECT_EQ(LongPathForm(prefixed), prefixed);
}

// Every file operation of a conversion on names beyond MAX_PATH: a
// ConfigDir of 250 bytes and the files and backups in it.
TEST_F(Win32FilesTest, FilesBeyondMaxPath) {
  std::string dir = root_;
  // Each level adds 60 letters and a backslash. With a root_ of 40 bytes the size goes 40, 101,
  // 162 and stops, as 223 would pass 200; the last level then takes 87 letters and a backslash to
  // reach 250.
  for (int i = 0; dir.size() + 61 <= 200; ++i) {
    dir += std::string(60, static_cast<char>('a' + i)) + "\\";
    platform::MakeDir(dir);
  }
  dir += std::string(249 - dir.size(), 'z') + "\\";
  // Win32 limits an unprefixed directory name to 248 characters, so creating this one already
  // needs the long form.
  platform::MakeDir(dir);
  ASSERT_EQ(platform::IoResult(), 0);
  ASSERT_EQ(dir.size(), 250u);
  EXPECT_TRUE(platform::GetFileAttr(dir) & attr::kDirectory);

  // The 12-character names bring both paths to 262 bytes, past the limit.
  const std::string live = dir + "MGICFILE.TVN", backup = dir + "MGICFILE.BAK";
  ASSERT_GE(live.size(), 260u);
  platform::FileHandle h = platform::FileCreate(live);
  platform::FileWrite(h, "old records", 11);
  platform::FileSync(h);
  platform::FileClose(h);
  ASSERT_EQ(platform::IoResult(), 0);
  const auto found = platform::FindFile(live, attr::kArchive);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size, 11);
  EXPECT_EQ(found->name, "MGICFILE.TVN");
  platform::FileRename(live, backup);
  // Exclusive creation refuses a name in use, so success also shows that the rename freed it.
  h = platform::FileCreateNew(live);
  platform::FileWrite(h, "new", 3);
  platform::FileClose(h);
  ASSERT_EQ(platform::IoResult(), 0);
  h = platform::FileOpen(backup, platform::OpenMode::Read);
  // Zero-filled and longer than the 11 bytes read, so the text is terminated when it is made into
  // a string.
  char buf[16] = {};
  EXPECT_EQ(platform::FileRead(h, buf, sizeof buf), 11);
  platform::FileClose(h);
  EXPECT_EQ(std::string(buf), "old records");
  EXPECT_GT(platform::DiskFree(live), 0);
  platform::SyncDirectory(live);
  platform::FileErase(live);
  platform::FileErase(backup);
  EXPECT_EQ(platform::IoResult(), 0);
  // Nothing is left behind that a short-path clean-up could not remove.
  while (dir.size() > root_.size()) {
    const auto wide = platform::win32::ToWide(dir);
    ASSERT_TRUE(wide.has_value());
    // RemoveDirectoryW takes only empty directories, so both files are erased first and the loop
    // goes from the deepest level up to root_, which TearDown removes.
    EXPECT_TRUE(::RemoveDirectoryW(platform::win32::LongPathForm(*wide).c_str())) << dir;
    // The search starts before the trailing backslash and keeps the one it finds, so "r\aa\bb\"
    // becomes "r\aa\".
    dir.resize(dir.find_last_of('\\', dir.size() - 2) + 1);
  }
}

TEST(Win32System, EnvironmentIgnoresCase) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TOLUPD_W32_VAR", L"caf\u00E9"));
  EXPECT_EQ(platform::GetEnv("tolupd_w32_var"), "caf\xC3\xA9");
  // An empty string leaves the variable set, while the null pointer below deletes it; GetEnv has
  // to tell the two apart.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TOLUPD_W32_VAR", L""));
  EXPECT_EQ(platform::GetEnv("TOLUPD_W32_VAR"), "");  // set, but empty
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TOLUPD_W32_VAR", nullptr));
  EXPECT_FALSE(platform::GetEnv("TOLUPD_W32_VAR").has_value());
  EXPECT_FALSE(platform::GetEnv("").has_value());
  // An equals sign separates name from value, so no variable can be found under this name.
  EXPECT_FALSE(platform::GetEnv("A=B").has_value());
  // Long enough that a small fixed buffer would cut the value or lose it.
  const std::string big(5000, 'v');
  ASSERT_TRUE(::SetEnvironmentVariableA("TOLUPD_W32_BIG", big.c_str()));
  EXPECT_EQ(platform::GetEnv("Tolupd_W32_Big"), big);
}

TEST(Win32System, ProgramCodePageAndClock) {
  const std::string self = platform::ProgramPath();
  // The expected file name has 17 characters; a shorter path would make the substr below start out
  // of range.
  ASSERT_GE(self.size(), 17u);
  EXPECT_EQ(self.substr(self.size() - 17), "test_platform.exe");
  EXPECT_EQ(platform::AnsiCodePage(), static_cast<int>(::GetACP()));
  const platform::DateTime now = platform::Now();
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  // The two clocks are read one after the other, so only fields that change at midnight are
  // compared.
  EXPECT_EQ(now.year, t.wYear);
  EXPECT_EQ(now.weekday, t.wDayOfWeek);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
  platform::SetClockForTest(platform::DateTime{1999, 12, 31, 23, 59, 58, 7, 5});
  EXPECT_EQ(platform::Now().year, 1999);
  // The fixed time would otherwise stay in force for later tests in the same process.
  platform::SetClockForTest(std::nullopt);
}

// The system's texts of error codes come in UTF-8, whatever the ANSI code
// page (a German "disk full" has an umlaut that code page 1252 gives as one
// byte), as the UTF-16 text the system has; a code without a text is
// "error N". A language the system has no texts in is skipped.
TEST(Win32System, SystemMessagesAreUtf8) {
  const DWORD german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  const DWORD french = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
  const DWORD russian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);
  const struct {
    DWORD error, language;
    const char* part;  // a part of the text where the system has this language
  } cases[] = {
      {ERROR_DISK_FULL, german, "Datentr\xC3\xA4ger"},
      {ERROR_ACCESS_DENIED, french, "Acc\xC3\xA8s"},
      {ERROR_DISK_FULL, russian, "\xD0"},
      {ERROR_WRITE_FAULT, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + " in language " + std::to_string(c.language));
    wchar_t wide[512];
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, c.error, c.language, wide, 512, nullptr);
    const std::string text = platform::win32::SystemMessage(c.error, c.language);
    if (n == 0) {
      EXPECT_EQ(text, "error " + std::to_string(c.error));
      continue;
    }
    std::wstring want(wide, n);
    while (!want.empty() && (want.back() == L'\n' || want.back() == L'\r' || want.back() == L' '))
      want.pop_back();
    EXPECT_EQ(text, platform::win32::FromWide(want));
    EXPECT_GT(::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0),
              0)
        << "not UTF-8: " << text;
    EXPECT_NE(text.find(c.part), std::string::npos) << text;
  }
  EXPECT_EQ(platform::win32::SystemMessage(0x2000FFFF), "error 536936447");
}

TEST(Win32System, ChildProcessStatus) {
  // The sample generator without arguments reports its usage and ends with 2.
  EXPECT_EQ(platform::RunChild(TOLUPD_MKSAMPLE), 2);
  // A program that cannot be started gives -1, distinct from the exit code 2 passed through above.
  EXPECT_EQ(platform::RunChild("Z:\\no\\such\\program.exe"), -1);
  EXPECT_EQ(platform::RunChild(""), -1);
}

}  // namespace

#endif  // _WIN32
