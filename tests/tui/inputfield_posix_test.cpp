#include "tui/inputfield.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "screen_text.h"
#include "tui/editline_script.h"
#include "tui/frame.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace tui {
namespace {

namespace fs = std::filesystem;

class InputFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = &platform::UseMemoryConsole(80, 25);
    InitToolkit();
    SelectBoxCharsFor(1252);
    dev_->recordWaits = true;
    char tmpl[] = "/tmp/inputfield_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The directory in the program's own form: a drive letter and backslashes.
  std::string DosDir() const {
    std::string d = "C:" + dir_;
    for (char& c : d)
      if (c == '/') c = '\\';
    return d;
  }

  // Runs a field with the script; the boxes it shows are seen in the waits.
  InputField Run(std::string_view value, std::string_view script, bool directory,
                 uint8_t maxLen = 75) {
    InputField f;
    FieldInit(f, value, 3, 10, maxLen, "");
    f.IsDirectory = directory;
    keyscript::Push(*dev_, script);
    FieldRun(f);
    EXPECT_EQ(dev_->PendingKeys(), 0u);
    return f;
  }

  // Every screen row at the key waits that shows `text`.
  bool Shown(std::string_view text) const {
    for (const auto& snap : dev_->waits)
      for (int r = 1; r <= 25; ++r)
        if (tuitest::Text(snap, r, 1, 80).find(text) != std::string::npos) return true;
    return false;
  }
  ScopedSettings keep_;
  platform::MemoryDevice* dev_ = nullptr;
  std::string dir_;
};

TEST_F(InputFieldTest, InitDefaults) {
  InputField f;
  f.MustExist = true;
  FieldInit(f, "abc", 13, 25, 30, "");
  EXPECT_EQ(f.Width, 31);
  EXPECT_EQ(f.ExitKeys, MakeCharSet({13, 27}));
  EXPECT_FALSE(f.Skip || f.SortChars || f.MustExist || f.IsDirectory);
  EXPECT_EQ(f.Value, "abc");
  EXPECT_EQ(f.Col, 13);
  EXPECT_EQ(f.Row, 25);
  SetFlushKeyboard(true);
  FieldInit(f, "", 1, 1, 255, "");
  EXPECT_EQ(f.ExitKeys, MakeCharSet({13, 16, 17, 27}));
  EXPECT_EQ(f.Width, 255);  // not wrapped to 0
}

TEST_F(InputFieldTest, ExistingDirectoryKeepsItsBackslash) {
  fs::create_directory(dir_ + "/TEMP");
  const InputField f = Run(DosDir() + "\\TEMP\\", "{Enter}", true);
  EXPECT_EQ(f.Value, DosDir() + "\\TEMP\\");
  EXPECT_FALSE(Shown("Create directory?"));
}

TEST_F(InputFieldTest, ExistingDirectoryGetsBackslash) {
  fs::create_directory(dir_ + "/TEMP");
  EXPECT_EQ(Run(DosDir() + "\\TEMP", "{Enter}", true).Value, DosDir() + "\\TEMP\\");
}

TEST_F(InputFieldTest, RootAcceptedWithoutBox) {
  const InputField f = Run("C:\\", "{Enter}", true);
  EXPECT_EQ(f.Value, "C:\\");
  EXPECT_EQ(dev_->waits.size(), 1u);  // the edit's only wait: no box
}

TEST_F(InputFieldTest, MissingDirectoryCreatedWithParents) {
  const InputField f = Run(DosDir() + "\\NEW\\SUB", "{Enter}y", true);
  EXPECT_TRUE(Shown("Create directory?"));
  EXPECT_TRUE(Shown("  Yes  "));
  EXPECT_TRUE(fs::is_directory(dir_ + "/NEW/SUB"));
  EXPECT_EQ(f.Value, DosDir() + "\\NEW\\SUB\\");
}

TEST_F(InputFieldTest, MissingDirectoryNotCreatedOnNo) {
  const InputField f = Run(dir_ + "/NEW", "{Enter}n", true);
  EXPECT_TRUE(Shown("Create directory?"));
  EXPECT_FALSE(fs::exists(dir_ + "/NEW"));
  EXPECT_EQ(f.Value, dir_ + "/NEW\\");
}

TEST_F(InputFieldTest, CreationFailureShowsError) {
  std::ofstream(dir_ + "/FILE") << "x";
  const InputField f = Run(DosDir() + "\\FILE\\NEW", "{Enter}y{Enter}", true);
  EXPECT_TRUE(Shown("Error creating directory"));
  EXPECT_EQ(f.Value, DosDir() + "\\FILE\\NEW\\");
}

// A first character whose drive number is outside A to Z names no drive.
TEST_F(InputFieldTest, InvalidDrive) {
  const InputField f = Run("1:\\X", "{Enter}{Enter}", true);
  EXPECT_TRUE(Shown("Invalid drive"));
  EXPECT_FALSE(Shown("Create directory?"));
  EXPECT_EQ(f.Value, "1:\\X\\");
}

// On POSIX a drive letter is dropped, so every letter names the one file
// system: a missing directory on "drive Q" is offered for creation there.
TEST_F(InputFieldTest, DriveLetterOnPosixIsTheRootFileSystem) {
  const std::string name = "Q:" + DosDir().substr(2) + "\\X";
  const InputField f = Run(name, "{Enter}n", true);
  EXPECT_FALSE(Shown("Invalid drive"));
  EXPECT_TRUE(Shown("Create directory?"));
  EXPECT_EQ(f.Value, name + "\\");
}

// A relative name is tested as a drive by its first character: "T" is a
// drive letter, so a missing TEMP\NEW is offered for creation; a relative
// name that exists is found by the search before that.
TEST_F(InputFieldTest, RelativeNameTakesFirstCharacterAsDrive) {
  const std::string cwd = fs::current_path();
  fs::create_directory(dir_ + "/TEMP");
  fs::current_path(dir_);
  const InputField missing = Run("TEMP\\NEW", "{Enter}n", true);
  const bool offered = Shown("Create directory?");
  dev_->waits.clear();
  const InputField there = Run("TEMP", "{Enter}", true);
  const bool offeredAgain = Shown("Create directory?");
  fs::current_path(cwd);
  EXPECT_TRUE(offered);
  EXPECT_EQ(missing.Value, "TEMP\\NEW\\");
  EXPECT_FALSE(offeredAgain);
  EXPECT_EQ(there.Value, "TEMP\\");
}

TEST_F(InputFieldTest, SixtyCharacterRule) {
  std::string longName = DosDir() + "\\";
  while (longName.size() < 59) longName += 'D';
  fs::create_directory(dir_ + "/" + longName.substr(DosDir().size() + 1));
  EXPECT_EQ(Run(longName, "{Enter}", true).Value, longName + "\\");  // 59: backslash added
  longName += 'D';
  fs::create_directory(dir_ + "/" + longName.substr(DosDir().size() + 1));
  EXPECT_EQ(Run(longName, "{Enter}", true).Value, longName);  // 60: none
}

TEST_F(InputFieldTest, CharacterSetSorted) {
  InputField f;
  FieldInit(f, "CBAAB", 3, 10, 20, "");
  f.SortChars = true;
  keyscript::Push(*dev_, "{Enter}");
  FieldRun(f);
  EXPECT_EQ(f.Value, "ABC");
}

TEST_F(InputFieldTest, MissingFileWarns) {
  InputField f;
  FieldInit(f, dir_ + "/nothing.txt", 3, 10, 70, "");
  f.MustExist = true;
  keyscript::Push(*dev_, "{Enter}{Enter}");
  FieldRun(f);
  ASSERT_EQ(dev_->waits.size(), 2u);
  // The warning box: three lines, the second empty, on rows 10 to 12.
  const auto& box = dev_->waits[1];
  EXPECT_NE(tuitest::Text(box, 10, 1, 80).find("WARNING!"), std::string::npos);
  EXPECT_EQ(tuitest::Text(box, 11, 27, 50), std::string(24, ' '));
  EXPECT_NE(tuitest::Text(box, 12, 1, 80).find("Unable to find file!"), std::string::npos);
  EXPECT_EQ(f.Value, dir_ + "/nothing.txt");
}

TEST_F(InputFieldTest, ExistingFileFound) {
  std::ofstream(dir_ + "/there.txt") << "x";
  EXPECT_TRUE(FileFound(dir_ + "/there.txt"));
  EXPECT_FALSE(FileFound(dir_ + "/missing.txt"));
  EXPECT_FALSE(FileFound(dir_));
  if (::geteuid() != 0) {
    ::chmod((dir_ + "/there.txt").c_str(), 0444);
    EXPECT_FALSE(FileFound(dir_ + "/there.txt"));  // read-only counts as not found
  }
}

TEST_F(InputFieldTest, TextBoxSplitting) {
  keyscript::Push(*dev_, "{Enter}{Enter}");
  ShowTextBox("/A/B");
  ShowTextBox("A/B");
  ASSERT_EQ(dev_->waits.size(), 2u);
  // One line: the box is 7 rows high from row 9, its line on row 11.
  EXPECT_NE(tuitest::Text(dev_->waits[0], 11, 1, 80).find(" A/B "), std::string::npos);
  // Two lines on rows 10 and 11.
  EXPECT_NE(tuitest::Text(dev_->waits[1], 10, 1, 80).find(" A "), std::string::npos);
  EXPECT_NE(tuitest::Text(dev_->waits[1], 11, 1, 80).find(" B "), std::string::npos);
}

TEST_F(InputFieldTest, OkBox) {
  keyscript::Push(*dev_, "{Esc}");
  ShowOkBox("Invalid drive");
  EXPECT_NE(tuitest::Text(dev_->waits[0], 11, 1, 80).find("Invalid drive"), std::string::npos);
  EXPECT_NE(tuitest::Text(dev_->waits[0], 13, 1, 80).find("  Ok  "), std::string::npos);
}

TEST_F(InputFieldTest, EscKeepsPreviousValue) {
  InputField f;
  FieldInit(f, "OLD", 3, 10, 20, "");
  keyscript::Push(*dev_, "new{Esc}{Esc}");
  FieldRun(f);
  EXPECT_EQ(f.Value, "OLD");
  EXPECT_EQ(f.ExitKey, 27);
}

TEST_F(InputFieldTest, F9KeepsPreviousValue) {
  SetFlushKeyboard(true);  // only so that FieldInit puts F9 in the set
  InputField f;
  FieldInit(f, "OLD", 3, 10, 20, "");
  SetFlushKeyboard(false);
  keyscript::Push(*dev_, "new{F9}");
  FieldRun(f);
  EXPECT_EQ(f.Value, "OLD");
  EXPECT_EQ(f.ExitKey, 17);
}

TEST_F(InputFieldTest, EnterTakesValueInPromptColour) {
  SetWindowColors(0x0B, 0x01, 0x1E, 0x71, 0x07, 0x03, 0x07, 0x0E);
  InputField f;
  FieldInit(f, "OLD", 3, 10, 5, "");
  keyscript::Push(*dev_, "new{Enter}");
  FieldRun(f);
  EXPECT_EQ(f.Value, "new");
  EXPECT_EQ(tuitest::Text(10, 3, 8), "new   ");
  const std::map<uint8_t, char> legend = {{0x03, 'p'}};
  EXPECT_EQ(tuitest::Attrs(10, 3, 8, legend), "pppppp");
}

TEST_F(InputFieldTest, SkipDoesNothing) {
  InputField f;
  FieldInit(f, "OLD", 3, 10, 5, "");
  f.Skip = true;
  FieldRun(f);
  EXPECT_EQ(dev_->keyWaits, 0);
}

TEST_F(InputFieldTest, DirectoryPictureIsPathCharacters) {
  fs::create_directory(dir_ + "/AB");
  InputField f;
  FieldInit(f, DosDir() + "\\", 1, 10, 75, "");
  f.IsDirectory = true;
  keyscript::Push(*dev_, "{End}ab*{Enter}");
  FieldRun(f);
  EXPECT_EQ(f.Picture, std::string(75, 'A'));
  EXPECT_EQ(f.Value, DosDir() + "\\AB\\");
}

}  // namespace
}  // namespace tui
