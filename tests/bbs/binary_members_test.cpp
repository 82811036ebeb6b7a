// The common pattern of the binary members, written once against the base
// class interface and run for each member with a table of its constants:
// the record appended (written fields, the template's other bytes kept,
// NUL-filled character fields), the duplicate check, the template numbers
// 0 and one beyond the records, the id text, the area number and the
// AreaListRecord.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bbs/bbs_binary.h"
#include "bbs/bbsreg.h"
#include "bbs_support.h"

namespace {

using bbstest::Bytes;

enum class Kind { Len, Chars, U16, U32 };

// A field the member writes: its place and form and the text it must hold
// for the test's area (a U16 marked areaNumber holds the expected number).
enum class When { Always, SameAs, EmptyOrSameAs };
struct Written {
  uint16_t offset;
  Kind kind;
  uint16_t size;  // capacity (Len) or width (Chars)
  std::string text;
  bool areaNumber = false;
  // Only when the template's field equals (or is empty or equals) the
  // template's field at `other`, both as loaded.
  When when = When::Always;
  uint16_t other = 0;
};

enum class NumberRule { Default, RecordsPlusOne, HighestPlusOne };

struct MemberCase {
  const char* name;
  uint8_t bbsType;
  const char* areaFile;
  uint32_t recSize;
  Kind dirKind;  // how a record's directory is stored
  uint16_t dirOffset;
  uint16_t dirSize;
  int numberOffset;  // -1: the template is counted; else the area number there selects it
  std::vector<Written> written;
  std::function<std::string(const std::string& bbsPath)> idText;
  NumberRule numberRule;
  bool pos1IsRecord;  // BBSRecordPos1 is the appended record's position
};

const std::string kDir = bbstest::kDir;
const std::string kDesc = bbstest::kDesc;
const std::string kDesc40 = kDesc.substr(0, 40);
const std::string kTag12 = "NEW.AREA/TAG";

std::string Id(const std::string& s) {
  return s;
}

const std::vector<MemberCase>& Members() {
  static const std::vector<MemberCase> cases = {
      {"RA",
       6,
       "FILES.RA",
       168,
       Kind::Len,
       46,
       40,
       -1,
       {{0, Kind::U16, 0, "", true}, {4, Kind::Len, 40, kDesc40}, {46, Kind::Len, 40, kDir}},
       [](const std::string&) { return Id("1"); },
       NumberRule::RecordsPlusOne,
       false},
      {"Concord",
       23,
       "FAREAS.DAT",
       391,
       Kind::Len,
       160,
       67,
       -1,
       {{8, Kind::Len, 60, bbstest::kTag},
        {160, Kind::Len, 67, kDir},
        {228, Kind::Len, 8, "04C045AC"},  // complement of the CRC-32 of the upper-cased tag
        {311, Kind::Len, 79, kDir + "FILES.BBS"}},
       [](const std::string&) { return std::string(bbstest::kPath2) + "FC650A17"; },
       NumberRule::Default,
       false},
      {"Renegade",
       7,
       "FBASES.DAT",
       242,
       Kind::Len,
       54,
       40,
       -1,
       {{0, Kind::Len, 40, kDesc40},
        {41, Kind::Len, 12, "NEW_AREA"},
        {54, Kind::Len, 40, kDir},
        {95, Kind::Len, 40, kDir, false, When::SameAs, 54}},
       [](const std::string& p) { return p + kTag12 + ".DIR"; },
       NumberRule::Default,
       false},
      {"ProBoard",
       5,
       "FILECFG.PRO",
       266,
       Kind::Chars,
       160,
       80,
       -1,
       {{0, Kind::Chars, 80, kDesc},
        {80, Kind::Chars, 80, kDir + "FILES.BBS"},
        {160, Kind::Chars, 80, kDir}},
       [](const std::string&) { return kDir + "FILES.BBS"; },
       NumberRule::Default,
       false},
      {"TriBBS",
       20,
       "FAREA.DAT",
       4096,
       Kind::Chars,
       41,
       81,
       -1,
       {{0, Kind::Chars, 41, kDesc40},
        {41, Kind::Chars, 81, kDir},
        {203, Kind::Chars, 81, kDir + "FILES.LST"}},
       [](const std::string&) { return kDir + "FILES.LST"; },
       NumberRule::Default,
       false},
      {"SpitFire",
       9,
       "SFFAREA.DAT",
       268,
       Kind::Len,
       45,
       60,
       -1,
       {{4, Kind::Len, 40, kDesc40},
        {45, Kind::Len, 60, kDir},
        {106, Kind::Len, 60, kDir, false, When::EmptyOrSameAs, 45}},
       [](const std::string&) { return kDir + "SFFILES.BBS"; },
       NumberRule::Default,
       false},
      {"TAG",
       13,
       "FBOARDS.DAT",
       135,
       Kind::Len,
       49,
       30,
       -1,
       {{0, Kind::Len, 39, kDesc.substr(0, 39)},
        {40, Kind::Len, 8, "FILES"},
        {49, Kind::Len, 30, kDir},
        {80, Kind::Len, 30, kDir, false, When::EmptyOrSameAs, 49}},
       [](const std::string&) { return kDir + "FILES"; },
       NumberRule::Default,
       false},
      {"ShotGun",
       25,
       "FA000000.DAT",
       304,
       Kind::Len,
       111,
       40,
       171,
       {{0, Kind::Len, 40, kDesc40},
        {43, Kind::Len, 50, kDir + kTag12},
        {111, Kind::Len, 40, kDir},
        {152, Kind::Len, 12, kTag12},
        {165, Kind::U16, 0, ""},
        {167, Kind::U32, 0, ""},
        {171, Kind::U16, 0, "", true}},
       [](const std::string&) { return kDir + kTag12; },
       NumberRule::HighestPlusOne,
       true},
      {"QuickBBS",
       24,
       "FILECFG.DAT",
       234,
       Kind::Len,
       67,
       66,
       -1,
       {{0, Kind::Len, 66, kDesc}, {67, Kind::Len, 66, kDir}},
       [](const std::string&) { return kDir + "FILES.BBS"; },
       NumberRule::Default,
       false},
  };
  return cases;
}

// MsgLines(): the "Msg" lines of the log (a member's own warnings are
// checked by its own tests).
std::vector<std::string> MsgLines() {
  std::vector<std::string> out;
  for (const std::string& l : bbstest::LogLines())
    if (l.rfind("Warn", 0) != 0) out.push_back(l);
  return out;
}

class BinaryMember : public testing::TestWithParam<MemberCase> {
 protected:
  void SetUp() override { bbs::RegisterAllAutoAdders(); }

  const MemberCase& C() const { return GetParam(); }

  // StoreDir(): puts a directory into a record's directory field.
  void StoreDir(Bytes& rec, const std::string& dir) const {
    if (C().dirKind == Kind::Chars) {
      std::fill_n(rec.begin() + C().dirOffset, C().dirSize, 0);
      bbstest::PutRaw(rec, C().dirOffset, dir);
    } else {
      bbstest::PutLen(rec, C().dirOffset, dir);
    }
  }

  // Records(): `n` records of the member's size; record k (from 1) has
  // the directory C:\OLD\AREAk\ and, where the member numbers its areas,
  // the area number 10 k.
  std::vector<Bytes> Records(int n) const {
    std::vector<Bytes> recs;
    for (int k = 1; k <= n; ++k) {
      Bytes r = bbstest::Pattern(C().recSize, k);
      StoreDir(r, "C:\\OLD\\AREA" + std::to_string(k) + "\\");
      if (C().numberOffset >= 0) bbstest::Put16(r, C().numberOffset, static_cast<uint16_t>(10 * k));
      recs.push_back(r);
    }
    return recs;
  }

  // TemplateNo(): the template number that selects record k.
  uint16_t TemplateNo(int k) const {
    return static_cast<uint16_t>(C().numberOffset >= 0 ? 10 * k : k);
  }

  // Expected(): the template with the member's fields written.
  static std::string LenText(const Bytes& r, size_t off, size_t cap) {
    return std::string(
        r.begin() + static_cast<std::ptrdiff_t>(off + 1),
        r.begin() + static_cast<std::ptrdiff_t>(off + 1 + std::min<size_t>(r[off], cap)));
  }

  Bytes Expected(Bytes tmpl, uint16_t number) const {
    const Bytes loaded = tmpl;
    for (const Written& w : C().written) {
      if (w.when != When::Always) {
        const std::string mine = LenText(loaded, w.offset, w.size);
        const bool same = mine == LenText(loaded, w.other, w.size);
        if (!same && (w.when == When::SameAs || !mine.empty())) continue;
      }
      switch (w.kind) {
        case Kind::Len:
          bbstest::PutLen(tmpl, w.offset, w.text);
          break;
        case Kind::Chars:
          std::fill_n(tmpl.begin() + w.offset, w.size, 0);
          bbstest::PutRaw(tmpl, w.offset, w.text);
          break;
        case Kind::U16:
          bbstest::Put16(tmpl, w.offset, w.areaNumber ? number : 0);
          break;
        case Kind::U32:
          bbstest::Put32(tmpl, w.offset, 0);
          break;
      }
    }
    return tmpl;
  }

  uint16_t ExpectedNumber(const std::vector<Bytes>& recs) const {
    switch (C().numberRule) {
      case NumberRule::Default:
        return static_cast<uint16_t>(bbs::AreasRecorded() + 1);
      case NumberRule::RecordsPlusOne:
        return static_cast<uint16_t>(recs.size() + 1);
      case NumberRule::HighestPlusOne:
        return static_cast<uint16_t>(10 * recs.size() + 1);
    }
    return 0;
  }

  bbs::TBinaryAutoAdder* Adder() {
    adder_ = bbs::CreateAutoAdder(C().bbsType);
    return dynamic_cast<bbs::TBinaryAutoAdder*>(adder_.get());
  }

  // Adds the default area with `templateNo` to `recs` and checks the file,
  // the log and the AreaListRecord.
  void AddAndCheck(bbstest::BbsDirs& dirs, const std::vector<Bytes>& recs, uint16_t templateNo,
                   const Bytes& tmpl) {
    bbstest::WriteBytes(dirs.Bbs(C().areaFile), bbstest::Concat(recs));
    const uint16_t number = ExpectedNumber(recs);
    bbs::TBinaryAutoAdder* a = Adder();
    ASSERT_NE(a, nullptr);
    a->AutoAddArea(bbstest::DefaultArea(templateNo));

    std::vector<Bytes> all = recs;
    all.push_back(Expected(tmpl, number));
    EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs(C().areaFile)), bbstest::Concat(all));
    EXPECT_EQ(MsgLines(), std::vector<std::string>{"Msg  New area added to BBS"});

    const auto list = dirs.ListRecords();
    ASSERT_EQ(list.size(), 1u);
    const uint32_t pos1 = C().pos1IsRecord ? static_cast<uint32_t>(recs.size()) : 0;
    EXPECT_EQ(list[0], bbstest::ExpectedListRecord(kDir, kDesc, C().idText(dirs.BBSPath()), number,
                                                   bbstest::kDirCrc, pos1, 0));
  }

  std::unique_ptr<bbs::TBBSAutoAdder> adder_;
};

TEST_P(BinaryMember, AppendsACopyOfTheTemplateWithTheNewFields) {
  bbstest::BbsDirs dirs;
  const auto recs = Records(3);
  AddAndCheck(dirs, recs, TemplateNo(2), recs[1]);
}

TEST_P(BinaryMember, TemplateNumberZeroGivesZerosAndTheWrittenFields) {
  bbstest::BbsDirs dirs;
  AddAndCheck(dirs, Records(3), 0, Bytes(C().recSize, 0));
}

TEST_P(BinaryMember, TemplateNumberBeyondTheRecordsGivesZerosAndTheWrittenFields) {
  bbstest::BbsDirs dirs;
  AddAndCheck(dirs, Records(3), TemplateNo(4), Bytes(C().recSize, 0));
}

TEST_P(BinaryMember, SameDirectoryStopsTheScanAndAddsNothing) {
  bbstest::BbsDirs dirs;
  auto recs = Records(3);
  StoreDir(recs[1], "C:\\FILES\\UTIL");  // the new directory, without its backslash
  const Bytes file = bbstest::Concat(recs);
  bbstest::WriteBytes(dirs.Bbs(C().areaFile), file);
  const Bytes list = bbstest::ReadBytes(dirs.AreaList());

  // Record 3 is the template but lies behind the match: it is never read.
  bbs::TBinaryAutoAdder* a = Adder();
  ASSERT_TRUE(bbs::LoadAutoAddSettings());
  a->AutoAddArea(bbstest::DefaultArea(TemplateNo(3)));
  EXPECT_EQ(bbstest::LogLines(),
            std::vector<std::string>{
                "Msg  Not adding new area to BBS, area with same path already exists"});
  EXPECT_EQ(bbstest::ReadBytes(dirs.Bbs(C().areaFile)), file);
  EXPECT_EQ(bbstest::ReadBytes(dirs.AreaList()), list);
  const auto t = a->TemplateBytes();
  EXPECT_EQ(Bytes(t.begin(), t.begin() + C().recSize), Bytes(C().recSize, 0))
      << "a record behind the match was read";
}

TEST_P(BinaryMember, LowerCaseDirectoryInTheBbsDoesNotMatch) {
  bbstest::BbsDirs dirs;
  auto recs = Records(2);
  StoreDir(recs[0], "c:\\files\\util\\");
  bbstest::WriteBytes(dirs.Bbs(C().areaFile), bbstest::Concat(recs));
  Adder()->AutoAddArea(bbstest::DefaultArea(0));
  EXPECT_EQ(MsgLines(), std::vector<std::string>{"Msg  New area added to BBS"});
}

TEST_P(BinaryMember, MissingAreaFileIsReportedWithItsName) {
  bbstest::BbsDirs dirs;
  Adder()->AutoAddArea(bbstest::DefaultArea(0));
  std::string name = C().areaFile;
  if (name == "FILES.RA") name += ",FILES.RDX";
  EXPECT_EQ(bbstest::LogLines(),
            std::vector<std::string>{"Msg  Unable to open " + dirs.BBSPath() + name});
  EXPECT_TRUE(dirs.ListRecords().empty());
}

TEST_P(BinaryMember, EmptyAreaFileGetsTheFirstRecord) {
  // TriBBS cannot widen a user file of empty entries (see its own tests).
  if (std::string(C().areaFile) == "FAREA.DAT") return;
  bbstest::BbsDirs dirs;
  AddAndCheck(dirs, {}, TemplateNo(1), Bytes(C().recSize, 0));
}

INSTANTIATE_TEST_SUITE_P(Members, BinaryMember, testing::ValuesIn(Members()),
                         [](const testing::TestParamInfo<MemberCase>& i) { return i.param.name; });

}  // namespace
