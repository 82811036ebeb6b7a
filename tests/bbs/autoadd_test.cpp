// The common add-an-area procedure over a scripted member, and the record
// of added areas in FILEAREA.TVN.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/bbs_maximus.h"
#include "bbs/bbs_quickbbs.h"
#include "bbs/bbsautoadd.h"
#include "bbs_support.h"
#include "platform/fault_injection.h"
#include "platform/files.h"

namespace {

using bbstest::Bytes;

// ScriptedAdder: a member whose slot results are set by the test and whose
// calls are listed in order.
class ScriptedAdder : public bbs::TBBSAutoAdderBase {
 public:
  // The defaults script a successful add: the file opens, no area has the path and the append
  // works.
  bool open = true, exists = false, append = true;
  std::string id = "<default>";
  // These choose between the test's value and the base class's default. The call is noted either
  // way, so the call list does not depend on them.
  bool ownId = false, ownNumber = false;
  uint16_t number = 0;
  uint32_t pos1 = 0, pos2 = 0;
  std::vector<std::string> calls;

  // The comma operator runs Note first and then returns the scripted value; the other one-line
  // overrides work the same way.
  bool OpenBBS() override { return Note("Open"), open; }
  bool AreaPathExists() override { return Note("Exists"), exists; }
  bool AppendArea() override { return Note("Append"), append; }
  void CloseBBS() override { Note("Close"); }
  std::string BBSFileName() override { return Note("FileName"), "C:\\BBS\\AREAS.DAT"; }
  std::string AreaIdText() override {
    Note("IdText");
    return ownId ? id : TBBSAutoAdderBase::AreaIdText();
  }
  uint16_t NewAreaNumber() override {
    Note("Number");
    return ownNumber ? number : TBBSAutoAdderBase::NewAreaNumber();
  }
  uint32_t BBSRecordPos1() override { return Note("Pos1"), pos1; }
  uint32_t BBSRecordPos2() override { return Note("Pos2"), pos2; }
  void AfterAppend() override { Note("AfterAppend"); }
  void ResetTemplate() override { Note("Reset"); }

 private:
  void Note(const char* c) { calls.emplace_back(c); }
};

using Calls = std::vector<std::string>;

TEST(AutoAddProcedure, EachOutcomeLogsItsMessageAndClosesAsItShould) {
  struct Case {
    const char* name;
    bool open, exists, append;
    Calls calls;
    std::string message;
    size_t records;  // AreaListRecords appended
  };
  // The lists fix the order as well as the set of calls. A failed open is followed by neither
  // Reset nor Close, while every later outcome closes. On success AfterAppend runs before Close,
  // and the values for the area list record are asked for only after it.
  const Case cases[] = {
      {"cannot open",
       false,
       false,
       true,
       {"Open", "FileName"},
       "Msg  Unable to open C:\\BBS\\AREAS.DAT",
       0},
      {"same path",
       true,
       true,
       true,
       {"Open", "Reset", "Exists", "Close"},
       "Msg  Not adding new area to BBS, area with same path already exists",
       0},
      {"append fails",
       true,
       false,
       false,
       {"Open", "Reset", "Exists", "Append", "Close"},
       "Msg  Unable to add new area to BBS",
       0},
      {"added",
       true,
       false,
       true,
       {"Open", "Reset", "Exists", "Append", "AfterAppend", "Close", "Pos1", "Pos2", "Number",
        "IdText"},
       "Msg  New area added to BBS",
       1},
  };
  for (const Case& c : cases) {
    // A new BbsDirs for each case resets the auto-adder state and clears the console, so the log
    // and the counts below belong to this case alone.
    bbstest::BbsDirs dirs;
    ScriptedAdder a;
    a.open = c.open;
    a.exists = c.exists;
    a.append = c.append;
    a.AutoAddArea(bbstest::DefaultArea(0));
    EXPECT_EQ(a.calls, c.calls) << c.name;
    EXPECT_EQ(bbstest::LogLines(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(dirs.ListRecords().size(), c.records) << c.name;
    // The counter kept in memory must agree with the records found in the file.
    EXPECT_EQ(bbs::AreasRecorded(), c.records) << c.name;
  }
}

TEST(AutoAddProcedure, RecordHoldsTheMembersValuesAndTheDirectoryCrc) {
  bbstest::BbsDirs dirs;
  ScriptedAdder a;
  // Without both flags the base class would supply the id and number, and the values set below
  // would be ignored.
  a.ownId = a.ownNumber = true;
  a.id = "C:\\FILES\\UTIL\\FILES.BBS";
  // 517 is 0x0205, two different bytes, so a swapped byte order would fail the comparison; the
  // positions below have four different bytes for the same reason.
  a.number = 517;
  a.pos1 = 0x01020304;
  a.pos2 = 0xA0B0C0D0;
  a.AutoAddArea(bbstest::DefaultArea(0));
  const auto recs = dirs.ListRecords();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0], bbstest::ExpectedListRecord(bbstest::kDir, bbstest::kDesc, a.id, 517,
                                                 bbstest::kDirCrc, 0x01020304, 0xA0B0C0D0));
  // The settings block is written back as it was read.
  const Bytes all = bbstest::ReadBytes(dirs.AreaList());
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 512), dirs.Header());
}

TEST(AutoAddProcedure, TwoAreasGetTheDefaultNumbersOneAndTwo) {
  bbstest::BbsDirs dirs;
  for (int i = 0; i < 2; ++i) {
    // Each pass makes a new adder under the same BbsDirs, so the second number has to come from
    // the shared state and not from the object.
    ScriptedAdder a;
    a.AutoAddArea(bbstest::DefaultArea(0));
  }
  const auto recs = dirs.ListRecords();
  ASSERT_EQ(recs.size(), 2u);
  for (uint16_t i = 0; i < 2; ++i) {
    EXPECT_EQ(bbstest::Get16(recs[i], 213), i + 1);
    // Byte 142 is the length of the id text and the digit follows it at 143.
    EXPECT_EQ(recs[i][142], 1);  // id text "1", "2"
    EXPECT_EQ(recs[i][143], '1' + i);
  }
}

// A settings block that cannot be read (no FILEAREA.TVN, a short one, one
// that is no file, a failing read), or one that is read but holds an empty
// BBSPath, gives no BBS directory: the adder stops before it touches a BBS
// file, logging the area list's name as it logs a BBS file it cannot open.
// The BBS files in the current directory (where an empty BBSPath points)
// keep every byte, and so does the area list.
TEST(AutoAddProcedure, SettingsBlockThatCannotBeReadStopsBeforeAnyBbsFile) {
  enum class Form { Missing, Short, Directory, ReadFails, EmptyBBSPath };
  const struct {
    const char* name;
    Form form;
  } cases[] = {{"missing", Form::Missing},
               {"shorter than the block", Form::Short},
               {"a directory", Form::Directory},
               {"a read that fails", Form::ReadFails},
               {"a whole block with an empty BBSPath", Form::EmptyBBSPath}};
  const bbstest::fs::path home = bbstest::fs::current_path();
  for (const auto& c : cases) {
    // No area list is written here, which is already the Missing form; the lines below build the
    // others.
    bbstest::BbsDirs dirs(false);
    const Bytes shortFile = bbstest::Pattern(100, 1);
    if (c.form == Form::Short) bbstest::WriteBytes(dirs.AreaList(), shortFile);
    if (c.form == Form::Directory) bbstest::fs::create_directory(dirs.AreaList());
    // The block on disk is whole, so only the injected failure can stop this form.
    if (c.form == Form::ReadFails) bbstest::WriteBytes(dirs.AreaList(), dirs.Header());
    Bytes emptyPath = dirs.Header();
    // Only the length byte at 62 becomes zero. The old path characters stay behind it, so a reader
    // that ignored the length would still find a directory.
    bbstest::PutLen(emptyPath, 62, "");
    if (c.form == Form::EmptyBBSPath) bbstest::WriteBytes(dirs.AreaList(), emptyPath);
    // The BBS files an empty BBSPath would name.
    const bbstest::fs::path cwd = dirs.Bbs("cwd");
    bbstest::fs::create_directory(cwd);
    // 234 bytes is one whole QuickBBS record, so the file would be usable if an adder did reach
    // it.
    const Bytes areas = bbstest::Pattern(234, 3);
    bbstest::WriteBytes(cwd / "FILECFG.DAT", areas);
    const std::string ctl = "FileArea OLD\n Download C:\\OLD\\\nEnd FileArea\n";
    bbstest::WriteBytes(cwd / "FILEAREA.CTL", Bytes(ctl.begin(), ctl.end()));
    // The current directory belongs to the whole process. The checks up to the restore are
    // EXPECTs, which carry on after a failure, so the loop still gets back to home.
    bbstest::fs::current_path(cwd);

    ScriptedAdder scripted;
    // Set just before the add, so that the count of two falls on the add's own calls; it is set
    // again for each adder below.
    if (c.form == Form::ReadFails) platform::InjectFileFailure(2, 100);  // the open, then the read
    scripted.AutoAddArea(bbstest::DefaultArea(0));
    // Done for all forms, so that no failure setting or I/O result is carried into the next adder.
    platform::InjectFileFailure(0, 0);
    platform::IoResult();
    const std::vector<std::string> expected = {"Msg  Unable to open " + diag::SetupDir() +
                                               "FILEAREA.TVN"};
    // An empty list means that not even OpenBBS was called.
    EXPECT_EQ(scripted.calls, Calls{}) << c.name;
    EXPECT_EQ(bbstest::LogLines(), expected) << c.name;

    // LogLines returns everything since the last clear, so without this the next check would also
    // see the previous adder's line.
    platform::TheConsole().ClrScr();
    if (c.form == Form::ReadFails) platform::InjectFileFailure(2, 100);
    bbs::TAutoAdder_QuickBBS quick;
    quick.AutoAddArea(bbstest::DefaultArea(1));
    platform::InjectFileFailure(0, 0);
    platform::IoResult();
    EXPECT_EQ(bbstest::LogLines(), expected) << c.name;

    platform::TheConsole().ClrScr();
    if (c.form == Form::ReadFails) platform::InjectFileFailure(2, 100);
    bbs::TAutoAdder_Maximus maximus;
    maximus.AutoAddArea(bbstest::DefaultArea(2));
    platform::InjectFileFailure(0, 0);
    platform::IoResult();
    EXPECT_EQ(bbstest::LogLines(), expected) << c.name;

    // Has to come before dirs goes out of scope, because its destructor removes the tree that
    // holds cwd.
    bbstest::fs::current_path(home);
    EXPECT_EQ(bbstest::ReadBytes(cwd / "FILECFG.DAT"), areas) << c.name;
    EXPECT_EQ(bbstest::ReadBytes(cwd / "FILEAREA.CTL"), Bytes(ctl.begin(), ctl.end())) << c.name;
    EXPECT_FALSE(bbstest::fs::exists(cwd / "FILEAREA.TMP")) << c.name;
    EXPECT_EQ(bbs::AreasRecorded(), 0) << c.name;
    // The area list must be as the form left it. Directory has no branch, as there are no bytes to
    // compare.
    if (c.form == Form::Short) {
      EXPECT_EQ(bbstest::ReadBytes(dirs.AreaList()), shortFile);
    } else if (c.form == Form::ReadFails) {
      EXPECT_EQ(bbstest::ReadBytes(dirs.AreaList()), dirs.Header());
    } else if (c.form == Form::EmptyBBSPath) {
      EXPECT_EQ(bbstest::ReadBytes(dirs.AreaList()), emptyPath);
    } else if (c.form == Form::Missing) {
      EXPECT_FALSE(bbstest::fs::exists(dirs.AreaList()));
    }
  }
}

TEST(AutoAddProcedure, IdTextIsCutToSixtyCharacters) {
  bbstest::BbsDirs dirs;
  ScriptedAdder a;
  a.ownId = true;
  // The id has 63 characters, 61 of them x, so a cut at 60 leaves neither y nor z.
  a.id = std::string(61, 'x') + "yz";
  a.AutoAddArea(bbstest::DefaultArea(0));
  const auto recs = dirs.ListRecords();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0][142], 60);
  // The text fills bytes 143 to 202, right behind its length byte at 142.
  EXPECT_EQ(std::string(recs[0].begin() + 143, recs[0].begin() + 203), std::string(60, 'x'));
}

TEST(AutoAddProcedure, CrcIsOverTheDirectoryAsStored) {
  bbstest::BbsDirs dirs;
  ScriptedAdder a;
  a.AutoAddArea(bbstest::MakeArea("T", "D", "c:\\files\\util\\", 0));
  // Same directory as kDir but in lower case. Upper-casing it before the sum would give kDirCrc
  // instead of the value expected below.
  const auto recs = dirs.ListRecords();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(bbstest::Get32(recs[0], 217), 0x0DAF738Au);  // CRC-32 of the lower-case text
}

TEST(AutoAddProcedure, StampFileSizeIsStoredInTheSettingsBlock) {
  bbstest::BbsDirs dirs;
  const std::string stamp = dirs.BBSPath() + "STAMP.DAT";
  bbstest::WriteBytes(stamp, Bytes(1234, 1));
  Bytes h = dirs.Header();
  // PutLen does not check for room: the name starts at 185 and must stay within 61 characters, or
  // it would run into the size field at 246.
  bbstest::PutLen(h, 184, stamp);
  dirs.SetHeader(h);
  ScriptedAdder a;
  a.AutoAddArea(bbstest::DefaultArea(0));
  const Bytes all = bbstest::ReadBytes(dirs.AreaList());
  Bytes expected = h;
  // 1234 is 0x04D2, so bytes 246 to 249 become D2 04 00 00; the rest of the block must stay as it
  // was.
  bbstest::Put32(expected, 246, 1234);
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 512), expected);
}

TEST(AutoAddProcedure, SettingsAreReadFromTheAreaList) {
  // 300 differs from the helper's default of 391, which shows that the size is taken from this
  // file.
  bbstest::BbsDirs dirs(true, 300);
  ASSERT_TRUE(bbs::LoadAutoAddSettings());
  EXPECT_EQ(bbs::BBSPath(), dirs.BBSPath());
  EXPECT_EQ(bbs::BBSPath2(), bbstest::kPath2);
  EXPECT_EQ(bbs::ConcordRecordSize(), 300);
}

}  // namespace
