// The members' own steps: the RemoteAccess index, Concord's id text and
// CONFIG.DAT, PCBoard's directory and path lists, ShotGun's group file and
// record positions, TriBBS's user file, and the conditional fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"
#include "bbs_support.h"

namespace {

using bbstest::Bytes;
using Lines = std::vector<std::string>;

const std::string kDir = bbstest::kDir;

// The registry is filled afresh on every call, so a test does not depend on what an earlier one
// registered. The assertion for a type without a class ends only this helper: the calling test
// goes on and then fails on its own comparisons.
void Add(uint8_t bbsType, const bbs::AreaRecord& area) {
  bbs::RegisterAllAutoAdders();
  auto a = bbs::CreateAutoAdder(bbsType);
  ASSERT_NE(a, nullptr);
  a->AutoAddArea(area);
}

// Writes each entry as two bytes, low byte first. In the index the position, counted from 1, is
// the area number and the value is the number of its record in FILES.RA, also counted from 1; 0
// marks a free number. {1, 2, 0} thus says that areas 1 and 2 are records 1 and 2 and that number
// 3 is free.
Bytes Index(std::initializer_list<uint16_t> entries) {
  Bytes b;
  for (uint16_t e : entries) {
    b.push_back(static_cast<uint8_t>(e));
    b.push_back(static_cast<uint8_t>(e >> 8));
  }
  return b;
}

// ---- RemoteAccess ----

// Three FILES.RA records with the area numbers 1, 2 and 4.
std::vector<Bytes> RaRecords() {
  std::vector<Bytes> recs;
  // The gap after 2 makes area number and record position differ for the third record, so a lookup
  // that mixes up the two picks the wrong template or none.
  const uint16_t numbers[] = {1, 2, 4};
  for (int k = 0; k < 3; ++k) {
    Bytes r = bbstest::Pattern(168, k + 1);
    bbstest::Put16(r, 0, numbers[k]);                                   // area number
    bbstest::PutLen(r, 46, "C:\\RA\\" + std::to_string(k + 1) + "\\");  // directory
    recs.push_back(r);
  }
  return recs;
}

// The new record is appended as the fourth, so the entry that was taken must become 4 whatever its
// place. With {1, 0, 3, 0} the first zero is the second entry: the area gets number 2, the index
// becomes {1, 4, 3, 0} and the later zero stays. Without a zero the index grows by one entry, and
// the new number is its new length.
TEST(RemoteAccess, IndexGivesTheFirstFreeNumberAndPointsItAtTheNewRecord) {
  struct Case {
    const char* name;
    Bytes index;
    uint16_t number;
    Bytes after;
  };
  const Case cases[] = {
      {"free third entry", Index({1, 2, 0}), 3, Index({1, 2, 4})},
      {"free second entry", Index({1, 0, 3, 0}), 2, Index({1, 4, 3, 0})},
      {"no free entry", Index({1, 2}), 3, Index({1, 2, 4})},
      {"empty index", Index({}), 1, Index({4})},
  };
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    const auto recs = RaRecords();
    bbstest::WriteBytes(dirs.Bbs("FILES.RA"), bbstest::Concat(recs));
    bbstest::WriteBytes(dirs.Bbs("FILES.RDX"), c.index);
    Add(6, bbstest::DefaultArea(0));
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("FILES.RDX")), c.after) << c.name;
    const Bytes file = bbstest::ReadBytes(dirs.Bbs("FILES.RA"));
    ASSERT_EQ(file.size(), 4u * 168) << c.name;
    // The three old records take 3 * 168 = 504 bytes, so the new one starts there, with its area
    // number in the first two bytes.
    EXPECT_EQ(bbstest::Get16(Bytes(file.begin() + 3 * 168, file.end()), 0), c.number) << c.name;
    const auto list = dirs.ListRecords();
    ASSERT_EQ(list.size(), 1u) << c.name;
    // The number given to the area must also reach the area list, which keeps it at byte 213 of
    // its record.
    EXPECT_EQ(bbstest::Get16(list[0], 213), c.number) << c.name;
  }
}

TEST(RemoteAccess, WithTheIndexTheTemplateIsFoundByItsAreaNumber) {
  bbstest::BbsDirs dirs;
  const auto recs = RaRecords();
  bbstest::WriteBytes(dirs.Bbs("FILES.RA"), bbstest::Concat(recs));
  // The fourth entry holds 3, so area number 4 leads to the third record. The third entry is the
  // first free one, so the new area gets number 3, which is neither the template's number nor its
  // own position.
  bbstest::WriteBytes(dirs.Bbs("FILES.RDX"), Index({1, 2, 0, 3}));
  Add(6, bbstest::DefaultArea(4));  // area number 4 is the third record
  const Bytes file = bbstest::ReadBytes(dirs.Bbs("FILES.RA"));
  // The new record is a copy of the template in which only the number, the description and the
  // directory change. The patterned bytes elsewhere show any further write. The description is cut
  // to its first 40 characters.
  Bytes expected = recs[2];
  bbstest::Put16(expected, 0, 3);
  bbstest::PutLen(expected, 4, std::string(bbstest::kDesc).substr(0, 40));
  bbstest::PutLen(expected, 46, kDir);
  EXPECT_EQ(Bytes(file.begin() + 3 * 168, file.end()), expected);
}

// ---- Concord ----

TEST(Concord, IdTextIsEmptyWhenBitNineIsSet) {
  bbstest::BbsDirs dirs;
  Bytes r = bbstest::Pattern(391, 1);
  // 0x200 is 1 << 9, so bit 9, counted from 0, is the only bit set in the four bytes at 4.
  bbstest::Put32(r, 4, 0x00000200);
  bbstest::WriteBytes(dirs.Bbs("FAREAS.DAT"), r);
  Add(23, bbstest::DefaultArea(1));
  const auto list = dirs.ListRecords();
  ASSERT_EQ(list.size(), 1u);
  // Byte 142 of the list record is the length in front of the id text, so 0 means an empty text.
  EXPECT_EQ(list[0][142], 0);
}

// The counter takes bytes 34 to 37, so 38 bytes is the shortest file that holds it. A file of 36
// bytes has only half of it and must stay as it was, neither changed nor lengthened.
TEST(Concord, ConfigCounterAtByte34IsIncremented) {
  struct Case {
    const char* name;
    size_t size;
    bool changes;
  };
  const Case cases[] = {{"holds the counter", 40, true},
                        {"exactly to the counter", 38, true},
                        {"too short", 36, false}};
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    bbstest::WriteBytes(dirs.Bbs("FAREAS.DAT"), bbstest::Pattern(391, 1));
    Bytes config = bbstest::Pattern(c.size, 2);
    // The low byte is 0xFF so that adding one has to carry: 0x000100FF becomes 0x00010100. An
    // increment of a single byte would give 0x00010000 and fail the comparison.
    if (c.size >= 38) bbstest::Put32(config, 34, 0x000100FF);
    bbstest::WriteBytes(dirs.Bbs("CONFIG.DAT"), config);
    Add(23, bbstest::DefaultArea(0));
    Bytes expected = config;
    if (c.changes) bbstest::Put32(expected, 34, 0x00010100);
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("CONFIG.DAT")), expected) << c.name;
  }
}

TEST(Concord, UntrustedRecordSizeCountsAsAFileThatCannotBeOpened) {
  // 392 is one byte more than the 391 of the full record used in the other Concord tests; 0 and
  // 65535 are the ends of the 16-bit range.
  for (uint16_t size : {0, 392, 65535}) {
    bbstest::BbsDirs dirs(true, size);
    // 800 bytes hold two whole records of 392, so for that size the refusal comes from the record
    // size itself and not from a file that is too short.
    const Bytes file = bbstest::Pattern(800, 1);
    bbstest::WriteBytes(dirs.Bbs("FAREAS.DAT"), file);
    Add(23, bbstest::DefaultArea(1));
    EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to open " + dirs.BBSPath() + "FAREAS.DAT"})
        << size;
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("FAREAS.DAT")), file) << size;
  }
}

// With records of 100 bytes the file holds two, and the new one must add exactly 100 bytes, giving
// 300. Fields that lie past byte 100 in the full layout must not make the file longer.
TEST(Concord, SmallRecordSizeWritesOnlyTheRecord) {
  bbstest::BbsDirs dirs(true, 100);
  bbstest::WriteBytes(dirs.Bbs("FAREAS.DAT"), bbstest::Pattern(200, 1));
  Add(23, bbstest::DefaultArea(1));
  EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("FAREAS.DAT")).size(), 300u);
}

// ---- PCBoard ----

// CNAMES.@@@: the record size, then three conferences whose list file
// names (33 characters each) are padded with spaces and NULs.
Bytes Cnames(const bbstest::BbsDirs& dirs, uint16_t size = 554) {
  // The file is the two size bytes and then the conferences one after another, so conference k
  // starts at 2 + k * size. The size must be at least 554, because the names are written up to
  // byte 553 of each record.
  Bytes f(2);
  bbstest::Put16(f, 0, size);
  for (int k = 0; k < 3; ++k) {
    Bytes r = bbstest::Pattern(size, k);
    // The 66 bytes are the two name fields, 488 to 520 and 521 to 553. They are blanked first
    // because the names and NULs written next cover only part of them.
    std::fill_n(r.begin() + 488, 66, ' ');
    r[488] = 0;
    // The directory list's name has a NUL and a blank in front of it, which the reader has to
    // skip. The path list's name below starts right at its field's first byte, so both forms are
    // tried.
    bbstest::PutRaw(r, 489, " " + dirs.BBSPath() + "DIR" + std::to_string(k));
    r[520] = 0;
    bbstest::PutRaw(r, 521, dirs.BBSPath() + "PATH" + std::to_string(k));
    r[553] = 0;
    f.insert(f.end(), r.begin(), r.end());
  }
  return f;
}

// Builds the 96-byte directory list record: three texts of 30 characters at 0, 30 and 60, padded
// with blanks, and the flag in the last byte. Bytes 90 to 94 stay blank. A longer text is cut, so
// a description of 55 characters keeps 30.
Bytes DirRecord(const std::string& a, const std::string& b, const std::string& c, uint8_t flag) {
  Bytes r(96, ' ');
  bbstest::PutRaw(r, 0, a.substr(0, 30));
  bbstest::PutRaw(r, 30, b.substr(0, 30));
  bbstest::PutRaw(r, 60, c.substr(0, 30));
  r[95] = flag;
  return r;
}

// The test's list file names fit their fields only when the temporary
// directory's name is short enough.
bool NamesFit(const bbstest::BbsDirs& dirs) {
  // The path may have up to 25 characters. The blank, the path and "DIR1" then take 30 bytes, 489
  // to 518, which leaves room for the NUL and the extra character that one test puts behind the
  // name.
  return dirs.BBSPath().size() + 6 <= 31;
}

// Template numbers count conferences from 0, so number 0 uses the lists DIR0 and PATH0. An area
// flag of 255 is written as 0, while both 0 and 7 are written as 1. The old record and the old
// path line must come through unchanged in front of the new ones.
TEST(PCBoard, AppendsTheDirectoryRecordAndThePathLine) {
  struct Case {
    const char* name;
    uint16_t templateNo;
    uint8_t areaFlag;
    uint8_t written;
  };
  const Case cases[] = {{"conference 1, flag 255", 1, 255, 0},
                        {"conference 0, flag 7", 0, 7, 1},
                        {"conference 2, flag 0", 2, 0, 1}};
  const std::string desc55(55, 'd');
  const std::string dir10 = "C:\\F\\NEW1\\";
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    if (!NamesFit(dirs)) GTEST_SKIP() << "temporary directory name too long";
    bbstest::WriteBytes(dirs.Bbs("CNAMES.@@@"), Cnames(dirs));
    const std::string n = std::to_string(c.templateNo);
    const Bytes old = DirRecord("OLD", "OLD", "OLD", 1);
    bbstest::WriteBytes(dirs.Bbs("DIR" + n), old);
    // The old line already ends in CR LF, so the appended directory starts on a line of its own.
    bbstest::WriteText(dirs.Bbs("PATH" + n), "C:\\OLD\\\r\n");
    Add(8, bbstest::MakeArea("T", desc55, dir10, c.templateNo, c.areaFlag));

    EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  New area added to BBS"}) << c.name;
    Bytes expected = old;
    // The record's first text is the area's directory followed by "DIR", the second the directory
    // alone.
    const Bytes rec = DirRecord(dir10 + "DIR", dir10, desc55, c.written);
    expected.insert(expected.end(), rec.begin(), rec.end());
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("DIR" + n)), expected) << c.name;
    EXPECT_EQ(bbstest::ReadText(dirs.Bbs("PATH" + n)), "C:\\OLD\\\r\n" + dir10 + "\r\n") << c.name;
    const auto list = dirs.ListRecords();
    ASSERT_EQ(list.size(), 1u);
    // The list gets the same name with its length in front: 10 characters of directory and 3 of
    // "DIR" make 13, so the text fills bytes 143 to 155.
    EXPECT_EQ(list[0][142], dir10.size() + 3);
    EXPECT_EQ(std::string(list[0].begin() + 143, list[0].begin() + 156), dir10 + "DIR");
  }
}

TEST(PCBoard, MissingPathListIsCreated) {
  bbstest::BbsDirs dirs;
  if (!NamesFit(dirs)) GTEST_SKIP() << "temporary directory name too long";
  bbstest::WriteBytes(dirs.Bbs("CNAMES.@@@"), Cnames(dirs));
  // The directory list has to exist, even if empty, or the area is refused; only the path list may
  // be missing and is then created with the one new line.
  bbstest::WriteBytes(dirs.Bbs("DIR1"), {});
  Add(8, bbstest::DefaultArea(1));
  EXPECT_EQ(bbstest::ReadText(dirs.Bbs("PATH1")), kDir + "\r\n");
}

TEST(PCBoard, ListFileNameEndsAtANulInsideIt) {
  bbstest::BbsDirs dirs;
  if (!NamesFit(dirs)) GTEST_SKIP() << "temporary directory name too long";
  Bytes cn = Cnames(dirs);
  // Conference 1 starts behind the size word and one whole record, at byte 556.
  const size_t conf1 = 2 + 554;
  const std::string name = dirs.BBSPath() + "DIR1";
  // The 1 in the sum is the blank in front of the name, so the NUL lands on the byte right after
  // "DIR1".
  cn[conf1 + 489 + 1 + name.size()] = 0;  // "DIR1", NUL, then characters again
  cn[conf1 + 489 + 2 + name.size()] = 'X';
  bbstest::WriteBytes(dirs.Bbs("CNAMES.@@@"), cn);
  bbstest::WriteBytes(dirs.Bbs("DIR1"), {});
  Add(8, bbstest::DefaultArea(1));
  EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  New area added to BBS"});
  // One record of 96 bytes in DIR1 shows that the name was taken up to the NUL and that the 'X'
  // behind it was ignored.
  EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("DIR1")).size(), 96u);
}

// The refusal must come before the path list is touched: PATH1 is not created and the area list
// stays empty. Otherwise the BBS would have a path for an area that no directory list shows.
TEST(PCBoard, MissingDirectoryListCannotTakeTheArea) {
  bbstest::BbsDirs dirs;
  if (!NamesFit(dirs)) GTEST_SKIP() << "temporary directory name too long";
  bbstest::WriteBytes(dirs.Bbs("CNAMES.@@@"), Cnames(dirs));
  Add(8, bbstest::DefaultArea(1));
  EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to add new area to BBS"});
  EXPECT_FALSE(bbstest::fs::exists(dirs.Bbs("PATH1")));
  EXPECT_TRUE(dirs.ListRecords().empty());
}

TEST(PCBoard, UntrustedRecordSizeCountsAsAFileThatCannotBeOpened) {
  struct Case {
    const char* name;
    Bytes file;
  };
  // The size is stored low byte first, so 0x2B, 0x02 is 0x022B = 555, one more than the 554 of a
  // full record. The single byte 0x2A is the low half of 554 and must not pass for a size.
  const Case cases[] = {{"size 0", Bytes{0, 0, 1, 2, 3}},
                        {"size 555", Bytes{0x2B, 0x02, 1, 2, 3}},
                        {"one byte", Bytes{0x2A}},
                        {"empty", Bytes{}}};
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    bbstest::WriteBytes(dirs.Bbs("CNAMES.@@@"), c.file);
    Add(8, bbstest::DefaultArea(0));
    EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to open " + dirs.BBSPath() + "CNAMES.@@@"})
        << c.name;
  }
}

TEST(PCBoard, TemplateBeyondTheConferencesLeavesNoListFile) {
  bbstest::BbsDirs dirs;
  bbstest::WriteBytes(dirs.Bbs("CNAMES.@@@"), Cnames(dirs));
  // The conferences are numbered 0 to 2, so 3 is the first number past the end. CNAMES.@@@ itself
  // opens, which is why the message differs from the one for a bad record size.
  Add(8, bbstest::DefaultArea(3));
  EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to add new area to BBS"});
}

// ---- ShotGun ----

std::vector<Bytes> ShotGunRecords(uint16_t group) {
  std::vector<Bytes> recs;
  for (int k = 1; k <= 3; ++k) {
    Bytes r = bbstest::Pattern(304, k);
    bbstest::Put16(r, 41, group);  // group number
    bbstest::PutLen(r, 111, "C:\\SG\\" + std::to_string(k) + "\\");
    // The area numbers are 10, 70 and 30. The highest is in the middle, so taking the last
    // record's number plus one would give 31 and not the 71 expected later.
    bbstest::Put16(r, 171, static_cast<uint16_t>(k == 2 ? 70 : 10 * k));  // area number
    recs.push_back(r);
  }
  return recs;
}

TEST(ShotGun, EmptyAreaFileGivesAreaNumberOne) {
  bbstest::BbsDirs dirs;
  bbstest::WriteBytes(dirs.Bbs("FA000000.DAT"), {});
  // There is no number to go on from, so counting starts at 1. Both recorded positions are 0: the
  // record is the first in the area file, and group 0 has no file of its own.
  Add(25, bbstest::DefaultArea(0));
  const Bytes file = bbstest::ReadBytes(dirs.Bbs("FA000000.DAT"));
  ASSERT_EQ(file.size(), 304u);
  EXPECT_EQ(bbstest::Get16(file, 171), 1);
  const auto list = dirs.ListRecords();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(bbstest::Get16(list[0], 213), 1);
  // Group 0 names the area file itself: no second copy is written.
  EXPECT_EQ(bbstest::Get32(list[0], 221), 0u);
  EXPECT_EQ(bbstest::Get32(list[0], 225), 0u);
}

// The group number comes from the template and names the second file: group 3 gives FA000003.DAT.
// The same 304 bytes go to the end of both files, and the group file is created if it is missing.
TEST(ShotGun, GroupFileGetsTheRecordAndBothPositionsAreRecorded) {
  struct Case {
    const char* name;
    size_t groupRecords;  // -1: missing
    bool exists;
  };
  const Case cases[] = {{"group file created", 0, false}, {"group file with two areas", 2, true}};
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    const auto recs = ShotGunRecords(3);
    bbstest::WriteBytes(dirs.Bbs("FA000000.DAT"), bbstest::Concat(recs));
    // Patterns 8 and 9 occur in no main record, so the comparison shows whether the group file's
    // old contents stayed in place.
    const Bytes group = bbstest::Concat({bbstest::Pattern(304, 8), bbstest::Pattern(304, 9)});
    if (c.exists) bbstest::WriteBytes(dirs.Bbs("FA000003.DAT"), group);
    Add(25, bbstest::DefaultArea(70));  // area number 70 is the second record

    const Bytes main = bbstest::ReadBytes(dirs.Bbs("FA000000.DAT"));
    ASSERT_EQ(main.size(), 4u * 304) << c.name;
    const Bytes added(main.begin() + 3 * 304, main.end());
    EXPECT_EQ(bbstest::Get16(added, 171), 71) << c.name;  // highest (70) + 1
    EXPECT_EQ(bbstest::Get16(added, 41), 3) << c.name;    // kept from the template
    Bytes expectedGroup = c.exists ? group : Bytes{};
    expectedGroup.insert(expectedGroup.end(), added.begin(), added.end());
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("FA000003.DAT")), expectedGroup) << c.name;
    const auto list = dirs.ListRecords();
    ASSERT_EQ(list.size(), 1u);
    // Positions count records from 0. The new record follows three in the main file, so its
    // position there is 3; in the group file it is 0 when the file was just created and 2 behind
    // two areas.
    EXPECT_EQ(list[0], bbstest::ExpectedListRecord(kDir, bbstest::kDesc, kDir + "NEW.AREA/TAG", 71,
                                                   bbstest::kDirCrc, 3,
                                                   static_cast<uint32_t>(c.groupRecords)))
        << c.name;
  }
}

// The area number has 16 bits, so the number after 65535 would wrap to 0. The area is refused
// instead, and the area file keeps its one record.
TEST(ShotGun, NoNumberIsLeftAfter65535) {
  bbstest::BbsDirs dirs;
  Bytes r = bbstest::Pattern(304, 1);
  bbstest::PutLen(r, 111, "C:\\SG\\");
  bbstest::Put16(r, 171, 65535);
  bbstest::WriteBytes(dirs.Bbs("FA000000.DAT"), r);
  Add(25, bbstest::DefaultArea(0));
  EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to add new area to BBS"});
  EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("FA000000.DAT")), r);
}

// ---- TriBBS ----

// FAREA.DAT with `areas` empty records (no directory matches).
void TriAreas(const bbstest::BbsDirs& dirs, size_t areas) {
  // The file must exist before it can be resized. The resize fills it with zero bytes, 4096 for
  // each area, so 9 areas make 36864 bytes.
  bbstest::WriteBytes(dirs.Bbs("FAREA.DAT"), {});
  bbstest::fs::resize_file(dirs.Bbs("FAREA.DAT"), areas * 4096);
}

// The entries' values run from 1 to 200 and are never 0, so each zero byte found later is one that
// the widening added. Neighbouring users start one value apart, which makes a shifted entry
// visible. The tail of 0xEE bytes forms an incomplete last entry; with width 0 the tail is all
// there is.
Bytes Users(size_t width, size_t users, size_t tail) {
  Bytes b;
  for (size_t u = 0; u < users; ++u)
    for (size_t i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(1 + (u + i) % 200));
  for (size_t i = 0; i < tail; ++i) b.push_back(0xEE);
  return b;
}

// Gives the expected user file: each piece of `width` bytes followed by one zero, a shorter last
// piece included. 31 bytes at width 9 are split into 9, 9, 9 and 4 and become 10, 10, 10 and 5.
// The width must be above 0, or the loop would not advance.
Bytes Widened(const Bytes& old, size_t width) {
  Bytes b;
  for (size_t at = 0; at < old.size(); at += width) {
    const size_t n = std::min(width, old.size() - at);
    b.insert(b.end(), old.begin() + static_cast<std::ptrdiff_t>(at),
             old.begin() + static_cast<std::ptrdiff_t>(at + n));
    b.push_back(0);
  }
  return b;
}

// A user's entry has one byte per area, so its width is the number of areas before the new one.
// 2046 areas is the largest count that still works; 2047 is refused in a later test.
TEST(TriBBS, EachUserEntryGetsOneZeroByteMore) {
  struct Case {
    const char* name;
    size_t areasBefore;
    size_t tail;
    bool staleAf;
  };
  const Case cases[] = {{"9 areas become 10", 9, 0, false},
                        {"a shorter last piece", 9, 4, false},
                        {"a stale USERS.AF is removed first", 9, 0, true},
                        {"the widest entry", 2046, 0, false}};
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    TriAreas(dirs, c.areasBefore);
    const Bytes users = Users(c.areasBefore, 3, c.tail);
    bbstest::WriteBytes(dirs.Bbs("USERS.SPF"), users);
    // The leftover file has contents of its own, so a copy that took them for user data would not
    // match. It must not block the rename either.
    if (c.staleAf) bbstest::WriteBytes(dirs.Bbs("USERS.AF"), Bytes(5, 9));
    Add(20, bbstest::DefaultArea(0));
    EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  New area added to BBS"}) << c.name;
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("USERS.SPF")), Widened(users, c.areasBefore)) << c.name;
    EXPECT_FALSE(bbstest::fs::exists(dirs.Bbs("USERS.AF"))) << c.name;
  }
}

TEST(TriBBS, NineByteEntriesBecomeTenWithTheLastByteZero) {
  bbstest::BbsDirs dirs;
  TriAreas(dirs, 9);
  // Two entries written out byte by byte, so this check does not rest on the helper that computes
  // the expected file in the test above. 18 bytes become 20.
  const Bytes users = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  bbstest::WriteBytes(dirs.Bbs("USERS.SPF"), users);
  Add(20, bbstest::DefaultArea(0));
  EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("USERS.SPF")),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0}));
}

// A failed rename only costs the update of the user file: two warnings are logged and the area is
// still added. The codes are 2 for a missing file and 5 for denied access.
TEST(TriBBS, RenameFailureIsWarnedAndLeavesTheUserFile) {
  struct Case {
    const char* name;
    bool withUsers;
    int error;
  };
  const Case cases[] = {{"no USERS.SPF", false, 2}, {"USERS.AF is a directory", true, 5}};
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    TriAreas(dirs, 9);
    const Bytes users = Users(9, 2, 0);
    if (c.withUsers) bbstest::WriteBytes(dirs.Bbs("USERS.SPF"), users);
    // A directory of that name stands in the way of the rename, although USERS.SPF itself is
    // there.
    if (c.error == 5) bbstest::fs::create_directory(dirs.Bbs("USERS.AF"));
    Add(20, bbstest::DefaultArea(0));
    EXPECT_EQ(bbstest::LogLines(),
              (Lines{"Warn Unable to rename " + dirs.BBSPath() + "USERS.SPF file. IO error " +
                         std::to_string(c.error),
                     "Warn USERS.SPF file not updated.", "Msg  New area added to BBS"}))
        << c.name;
    if (c.withUsers) {
      EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("USERS.SPF")), users) << c.name;
    }
  }
}

// A user file that cannot be widened for the new area refuses the area
// before anything is written: the area file and the user file keep every
// byte, nothing is recorded, and the log says the area was not added.
TEST(TriBBS, AreaThatTheUserFileCannotTakeIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    size_t areasBefore;
  };
  // The limit is tried on both sides of 2048 bytes: an entry of 2047 would grow to 2048 and is
  // already refused. With no areas an entry has no bytes, so the user file cannot be divided into
  // entries at all.
  const Case cases[] = {{"no areas: entries of 0 bytes", 0},
                        {"as many areas as the copy takes", 2047},
                        {"more areas than the copy takes", 2048}};
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    TriAreas(dirs, c.areasBefore);
    const Bytes areas = bbstest::ReadBytes(dirs.Bbs("FAREA.DAT"));
    // The tail of 3 bytes keeps the user file from being empty even when the width is 0.
    const Bytes users = Users(c.areasBefore, 2, 3);
    bbstest::WriteBytes(dirs.Bbs("USERS.SPF"), users);
    // Read after the fixture has set up its files and before the area is added, so that it can be
    // compared byte for byte afterwards.
    const Bytes list = bbstest::ReadBytes(dirs.AreaList());
    Add(20, bbstest::DefaultArea(0));
    EXPECT_EQ(bbstest::LogLines(), Lines{"Msg  Unable to add new area to BBS"}) << c.name;
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("FAREA.DAT")), areas) << c.name;
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs("USERS.SPF")), users) << c.name;
    EXPECT_EQ(bbstest::ReadBytes(dirs.AreaList()), list) << c.name;
    EXPECT_FALSE(bbstest::fs::exists(dirs.Bbs("USERS.AF"))) << c.name;
  }
}

// ---- Conditional fields and the Renegade name ----

TEST(ConditionalFields, SecondDirectoryFollowsOnlyWhenItWasEmptyOrTheSame) {
  enum class State { Same, Empty, Other };
  struct Case {
    const char* name;
    uint8_t type;
    const char* file;
    // `field` is the offset of the second directory, `other` that of the main directory it is
    // compared with, and `cap` the number of characters the field holds after its length byte.
    size_t size, field, other, cap;
    State state;
    bool written;
  };
  // The three types agree on two states: the same directory is replaced and a different one is
  // kept. They part on an empty field, which Renegade leaves empty while SpitFire and TAG fill it.
  const Case cases[] = {
      {"Renegade same", 7, "FBASES.DAT", 242, 95, 54, 40, State::Same, true},
      {"Renegade empty", 7, "FBASES.DAT", 242, 95, 54, 40, State::Empty, false},
      {"Renegade other", 7, "FBASES.DAT", 242, 95, 54, 40, State::Other, false},
      {"SpitFire same", 9, "SFFAREA.DAT", 268, 106, 45, 60, State::Same, true},
      {"SpitFire empty", 9, "SFFAREA.DAT", 268, 106, 45, 60, State::Empty, true},
      {"SpitFire other", 9, "SFFAREA.DAT", 268, 106, 45, 60, State::Other, false},
      {"TAG same", 13, "FBOARDS.DAT", 135, 80, 49, 30, State::Same, true},
      {"TAG empty", 13, "FBOARDS.DAT", 135, 80, 49, 30, State::Empty, true},
      {"TAG other", 13, "FBOARDS.DAT", 135, 80, 49, 30, State::Other, false},
  };
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    Bytes r = bbstest::Pattern(c.size, 1);
    bbstest::PutLen(r, c.other, "C:\\OLD\\");
    bbstest::PutLen(r, c.field,
                    c.state == State::Same    ? "C:\\OLD\\"
                    : c.state == State::Empty ? ""
                                              : "C:\\UP\\");
    bbstest::WriteBytes(dirs.Bbs(c.file), r);
    Add(c.type, bbstest::DefaultArea(1));
    const Bytes file = bbstest::ReadBytes(dirs.Bbs(c.file));
    ASSERT_EQ(file.size(), 2 * c.size) << c.name;
    const Bytes added(file.begin() + static_cast<std::ptrdiff_t>(c.size), file.end());
    // The length byte is compared before the text, so a longer directory that merely starts with
    // the new one does not count.
    const bool holdsDir =
        added[c.field] == kDir.size() &&
        std::string(added.begin() + static_cast<std::ptrdiff_t>(c.field + 1),
                    added.begin() + static_cast<std::ptrdiff_t>(c.field + 1 + kDir.size())) == kDir;
    EXPECT_EQ(holdsDir, c.written) << c.name;
    if (!c.written) {
      // A field that is not written must keep every byte, the unused ones behind its text too.
      // Hence cap + 1 bytes: for Renegade the length at 95 and the 40 characters up to byte 135.
      EXPECT_TRUE(std::equal(added.begin() + static_cast<std::ptrdiff_t>(c.field),
                             added.begin() + static_cast<std::ptrdiff_t>(c.field + c.cap + 1),
                             r.begin() + static_cast<std::ptrdiff_t>(c.field)))
          << c.name;
    }
  }
}

// Each character that does not suit a file name becomes one underscore, so the length does not
// change: "AB&CDEFGHIJ" gives "AB_CDEFG" after the cut to eight. A hyphen is kept.
TEST(Renegade, NameFieldIsTheTagsFirstEightCharactersMadeFileNameSafe) {
  struct Case {
    const char* tag;
    const char* name;
  };
  const Case cases[] = {{"A.B/C", "A_B_C"},
                        {"&*+,./:;", "________"},
                        {"<=>?[\\]|", "________"},
                        {"AB&CDEFGHIJ", "AB_CDEFG"},
                        {"plain-tag", "plain-ta"}};
  for (const Case& c : cases) {
    bbstest::BbsDirs dirs;
    bbstest::WriteBytes(dirs.Bbs("FBASES.DAT"), {});
    Add(7, bbstest::MakeArea(c.tag, "D", kDir, 0));
    const Bytes file = bbstest::ReadBytes(dirs.Bbs("FBASES.DAT"));
    ASSERT_EQ(file.size(), 242u) << c.tag;
    // Byte 41 holds the name's length and the characters start at 42. The file was empty before,
    // so the new record starts at byte 0.
    EXPECT_EQ(std::string(file.begin() + 42, file.begin() + 42 + file[41]), c.name) << c.tag;
  }
}

}  // namespace
