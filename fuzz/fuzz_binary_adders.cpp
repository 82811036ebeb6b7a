// Fuzz target: the auto-adders that keep their areas in binary record files
// (all but Maximus, and PCBoard, whose directory lists are named by full
// paths inside its CNAMES file and could point anywhere on the fuzzing
// machine), on any area file, any second file and any template number.
//
// The harness holds each member's layout as the BBS packages define it
// (record size, which record is the template, where the directory of the
// duplicate check sits, the fields an added area writes and their forms)
// and computes the outcome itself:
//   - when a record read before a match holds the new directory, every file
//     is unchanged and nothing is recorded;
//   - otherwise the area file keeps its whole records and gains one: the
//     template record (zero without one) with exactly the new area's fields
//     changed; the member's second file changes as the member says (the
//     RemoteAccess index entry, the Concord change counter, the widened
//     TriBBS user entries, the ShotGun group file); and the area list
//     FILEAREA.TVN gains one record with the directory, the description,
//     the member's id text and area number, the CRC-32 of the directory and
//     the record positions;
//   - TriBBS refuses, changing nothing, when its user file cannot be widened
//     (an entry width of 0 here); ShotGun refuses when the highest area
//     number is 65535; Concord cannot open its file with a record size of 0
//     or above 391.
// Input: member, template number, record size (Concord's setting), the
// area file (16-bit length, bytes), the member's second file (16-bit
// length, bytes; absent when the length is 0 and bit 15 is clear).
#include <algorithm>
#include <string>
#include <vector>

#include "bbs/bbsautoadd.h"
#include "bbs/bbsreg.h"
#include "diag/log.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/runtime.h"

namespace {

using fuzz::Crc32;
using fuzz::ReadFile;
using fuzz::Upper;
using fuzz::WriteFile;

const std::string kTag = "NEW.AREA/TAG-LONGER";
const std::string kDesc = "New files";
const std::string kDir = "C:\\FILES\\NEW\\";

enum class Form : uint8_t { LenStr, Chars, U16, U32 };
enum class Val : uint8_t {
  Desc,
  Desc40,
  Dir,
  DirBbs,
  DirLst,
  DirTag12,
  Tag,
  Tag12,
  TagName,
  TagKey,
  Files,
  Number,
  Zero
};
enum class When : uint8_t { Always, SameAs, EmptyOrSameAs };
enum class Pick : uint8_t { Counted, NumberAt0, NumberAt171 };
enum class DirAt : uint8_t { LenStr, LenStrToNul, CharsToNul };

struct Put {
  uint16_t at;
  Form form;
  uint16_t size;  // capacity or width
  Val val;
  When when = When::Always;
  uint16_t other = 0;
};

struct Member {
  uint8_t bbsType;
  const char* areaFile;
  uint16_t recordSize;  // 0: Concord's setting
  uint16_t buffer;      // the largest record
  const char* secondFile;
  Pick pick;
  DirAt dirForm;
  uint16_t dirAt, dirSize;
  std::vector<Put> puts;
  const char* idSuffix;  // id text: the directory + this (nullptr: the member's own)
};

const Member kMembers[] = {
    {6,
     "FILES.RA",
     168,
     168,
     "FILES.RDX",
     Pick::NumberAt0,
     DirAt::LenStr,
     46,
     40,
     {{0, Form::U16, 2, Val::Number},
      {4, Form::LenStr, 40, Val::Desc},
      {46, Form::LenStr, 40, Val::Dir}},
     nullptr},
    {23,
     "FAREAS.DAT",
     0,
     391,
     "CONFIG.DAT",
     Pick::Counted,
     DirAt::LenStr,
     160,
     67,
     {{8, Form::LenStr, 60, Val::Tag},
      {160, Form::LenStr, 67, Val::Dir},
      {228, Form::LenStr, 8, Val::TagKey},
      {311, Form::LenStr, 79, Val::DirBbs}},
     nullptr},
    {7,
     "FBASES.DAT",
     242,
     242,
     nullptr,
     Pick::Counted,
     DirAt::LenStr,
     54,
     40,
     {{0, Form::LenStr, 40, Val::Desc},
      {41, Form::LenStr, 12, Val::TagName},
      {54, Form::LenStr, 40, Val::Dir},
      {95, Form::LenStr, 40, Val::Dir, When::SameAs, 54}},
     nullptr},
    {5,
     "FILECFG.PRO",
     266,
     266,
     nullptr,
     Pick::Counted,
     DirAt::CharsToNul,
     160,
     80,
     {{0, Form::Chars, 80, Val::Desc},
      {80, Form::Chars, 80, Val::DirBbs},
      {160, Form::Chars, 80, Val::Dir}},
     "FILES.BBS"},
    {20,
     "FAREA.DAT",
     4096,
     4096,
     "USERS.SPF",
     Pick::Counted,
     DirAt::CharsToNul,
     41,
     81,
     {{0, Form::Chars, 41, Val::Desc40},
      {41, Form::Chars, 81, Val::Dir},
      {203, Form::Chars, 81, Val::DirLst}},
     "FILES.LST"},
    {9,
     "SFFAREA.DAT",
     268,
     268,
     nullptr,
     Pick::Counted,
     DirAt::LenStrToNul,
     45,
     60,
     {{4, Form::LenStr, 40, Val::Desc},
      {45, Form::LenStr, 60, Val::Dir},
      {106, Form::LenStr, 60, Val::Dir, When::EmptyOrSameAs, 45}},
     "SFFILES.BBS"},
    {13,
     "FBOARDS.DAT",
     135,
     135,
     nullptr,
     Pick::Counted,
     DirAt::LenStr,
     49,
     30,
     {{0, Form::LenStr, 39, Val::Desc},
      {40, Form::LenStr, 8, Val::Files},
      {49, Form::LenStr, 30, Val::Dir},
      {80, Form::LenStr, 30, Val::Dir, When::EmptyOrSameAs, 49}},
     "FILES"},
    {25,
     "FA000000.DAT",
     304,
     304,
     "FA000001.DAT",
     Pick::NumberAt171,
     DirAt::LenStr,
     111,
     40,
     {{0, Form::LenStr, 40, Val::Desc},
      {43, Form::LenStr, 50, Val::DirTag12},
      {111, Form::LenStr, 40, Val::Dir},
      {152, Form::LenStr, 12, Val::Tag12},
      {165, Form::U16, 2, Val::Zero},
      {167, Form::U32, 4, Val::Zero},
      {171, Form::U16, 2, Val::Number}},
     nullptr},
    {24,
     "FILECFG.DAT",
     234,
     234,
     nullptr,
     Pick::Counted,
     DirAt::LenStr,
     67,
     66,
     {{0, Form::LenStr, 66, Val::Desc}, {67, Form::LenStr, 66, Val::Dir}},
     "FILES.BBS"},
};

// The scratch root: short, whatever TMPDIR is, so that the BBS directory
// fits the settings block's BBSPath (a LenStr[60]) and the setup directory
// SetupDir (79 characters) whole.
const std::string& Root() {
  static const std::string root = fuzz::ShortScratchDir("binary", 60 - 4);
  return root;
}
std::string BbsDir() {
  return Root() + "bbs/";
}
std::string ListFile() {
  return Root() + "setup/FILEAREA.TVN";
}

std::string Settings(uint16_t concordSize) {
  std::string s(bbs::kSettingsSize, '\0');
  s[62] = static_cast<char>(BbsDir().size());  // BBSPath, a LenStr[60] at 62
  s.replace(63, BbsDir().size(), BbsDir());
  s[253] = static_cast<char>(concordSize & 0xFF);  // Concord's record size at 253
  s[254] = static_cast<char>(concordSize >> 8);
  return s;
}

void Remove(const std::string& name) {
  platform::FileErase(name);
  platform::IoResult();
}

using Bytes = std::string;

uint16_t U16(const Bytes& r, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(r[at]) | static_cast<uint8_t>(r[at + 1]) << 8);
}
uint32_t U32(const Bytes& r, size_t at) {
  return U16(r, at) | static_cast<uint32_t>(U16(r, at + 2)) << 16;
}
void SetU(Bytes& r, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) r[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
std::string LenStr(const Bytes& r, size_t at, size_t cap) {
  return r.substr(at + 1, std::min<size_t>(static_cast<uint8_t>(r[at]), cap));
}
std::string Slashed(std::string s) {
  if (s.empty() || (s.back() != '\\' && s.back() != '/')) s += '\\';
  return s;
}
std::string Hex8(uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 15];
  return s;
}

std::string Text(Val v) {
  switch (v) {
    case Val::Desc:
      return kDesc;
    case Val::Desc40:
      return kDesc.substr(0, 40);
    case Val::Dir:
      return kDir;
    case Val::DirBbs:
      return kDir + "FILES.BBS";
    case Val::DirLst:
      return kDir + "FILES.LST";
    case Val::DirTag12:
      return kDir + kTag.substr(0, 12);
    case Val::Tag:
      return kTag;
    case Val::Tag12:
      return kTag.substr(0, 12);
    case Val::TagName: {
      std::string s = kTag.substr(0, 8);
      for (char& c : s)
        if (std::string_view("&*+,./:;<=>?[\\]|").find(c) != std::string_view::npos) c = '_';
      return s;
    }
    case Val::TagKey:
      return Hex8(~Crc32(Upper(kTag)));
    case Val::Files:
      return "FILES";
    case Val::Number:
    case Val::Zero:
      return {};
  }
  return {};
}

std::string ListRecord(const std::string& id, uint16_t number, uint32_t pos1, uint32_t pos2) {
  Bytes r(230, '\0');
  auto lenStr = [&r](size_t at, size_t cap, const std::string& t) {
    const size_t n = std::min(cap, t.size());
    r[at] = static_cast<char>(n);
    r.replace(at + 1, n, t.substr(0, n));
  };
  lenStr(0, 60, kDir);
  lenStr(61, 80, kDesc);
  lenStr(142, 60, id);
  SetU(r, 213, number, 2);
  SetU(r, 217, Crc32(kDir), 4);
  SetU(r, 221, pos1, 4);
  SetU(r, 225, pos2, 4);
  return r;
}

// The outcome the model predicts.
struct Outcome {
  bool opened = false;  // the area file could be opened with its record size
  bool added = false;
  Bytes area, second;  // the files afterwards (second: only when it exists afterwards)
  bool secondExists = false;
  std::string groupFile;  // ShotGun: the group file written, if any
  Bytes group;
  std::string id;
  uint16_t number = 1;
  uint32_t pos1 = 0, pos2 = 0;
  bool either = false;  // both "added" and "refused" are acceptable
};

Outcome Model(const Member& m, uint16_t templateNo, uint16_t concordSize, const Bytes& area,
              bool hasSecond, const Bytes& second) {
  Outcome o;
  o.area = area;
  o.second = second;
  o.secondExists = hasSecond;
  const uint32_t size = m.recordSize ? m.recordSize : concordSize;
  if (size == 0 || size > m.buffer) return o;
  o.opened = true;
  const size_t n = area.size() / size;
  const bool index = m.pick == Pick::NumberAt0 && hasSecond;

  Bytes tmpl(m.buffer, '\0');
  uint16_t highest = 0;
  for (size_t i = 0; i < n; ++i) {
    Bytes rec = area.substr(i * size, size);
    rec.resize(m.buffer, '\0');
    const bool isTemplate =
        templateNo != 0 && (m.pick == Pick::Counted || (m.pick == Pick::NumberAt0 && !index)
                                ? i + 1 == templateNo
                                : U16(rec, m.pick == Pick::NumberAt0 ? 0 : 171) == templateNo);
    if (isTemplate) tmpl = rec;
    if (m.pick == Pick::NumberAt171) highest = std::max(highest, U16(rec, 171));
    std::string dir;
    if (m.dirForm == DirAt::CharsToNul) {
      dir = rec.substr(m.dirAt, m.dirSize);
    } else {
      dir = LenStr(rec, m.dirAt, m.dirSize);
    }
    if (m.dirForm != DirAt::LenStr) dir = dir.substr(0, dir.find('\0'));
    if (Slashed(dir) == kDir) return o;  // an area with the directory exists
  }

  // Refusals before anything is written.
  if (m.bbsType == 25 && highest == 0xFFFF) return o;
  if (m.bbsType == 20 && n == 0) {  // a user entry of width 0 cannot be widened
    if (hasSecond) return o;
    o.either = true;
  }

  uint16_t number = 1;
  if (m.bbsType == 6) {
    if (index) {
      const size_t entries = second.size() / 2;
      number = static_cast<uint16_t>(entries + 1);
      for (size_t i = 0; i < entries; ++i)
        if (U16(second, 2 * i) == 0) {
          number = static_cast<uint16_t>(i + 1);
          break;
        }
    } else {
      number = static_cast<uint16_t>(n + 1);
    }
  }
  if (m.bbsType == 25) number = static_cast<uint16_t>(highest + 1);

  Bytes rec = tmpl;
  const Bytes loaded = tmpl;
  for (const Put& p : m.puts) {
    if (p.when != When::Always) {
      const std::string mine = LenStr(loaded, p.at, p.size);
      const std::string other = LenStr(loaded, p.other, p.size);
      if (mine != other && (p.when == When::SameAs || !mine.empty())) continue;
    }
    const std::string t = Text(p.val);
    switch (p.form) {
      case Form::LenStr: {
        const size_t k = std::min<size_t>(t.size(), p.size);
        rec[p.at] = static_cast<char>(k);
        rec.replace(p.at + 1u, k, t.substr(0, k));
        break;
      }
      case Form::Chars:
        rec.replace(p.at, p.size, Bytes(p.size, '\0'));
        rec.replace(p.at, std::min<size_t>(t.size(), p.size), t.substr(0, p.size));
        break;
      case Form::U16:
      case Form::U32:
        SetU(rec, p.at, p.val == Val::Number ? number : 0, p.form == Form::U16 ? 2 : 4);
        break;
    }
  }
  rec.resize(size);
  o.added = true;
  o.area = area.substr(0, n * size) + rec;
  o.number = m.bbsType == 6 || m.bbsType == 25 ? number : 1;
  o.id = m.idSuffix ? kDir + m.idSuffix : "";

  switch (m.bbsType) {
    case 6:  // the index entry of the area number names the record, counted from 1
      if (index) {
        const size_t at = 2u * (number - 1u);
        if (o.second.size() < at + 2) o.second.resize(at + 2, '\0');
        SetU(o.second, at, static_cast<uint32_t>(n + 1), 2);
      }
      o.id = "1";  // the base class's text of AreasRecorded + 1
      break;
    case 23:
      if (hasSecond && second.size() >= 38) SetU(o.second, 34, U32(second, 34) + 1, 4);
      o.id = (U32(rec, 4) & 512) ? "" : Hex8(~Crc32(Upper(kDesc)));
      break;
    case 7:
      o.id = BbsDir() + kTag.substr(0, 12) + ".DIR";
      break;
    case 20:
      if (hasSecond) {  // each user's entry of n bytes gains a zero byte
        o.second.clear();
        for (size_t i = 0; i < second.size(); i += n) o.second += second.substr(i, n) + '\0';
      }
      break;
    case 25: {
      o.id = LenStr(rec, 43, 50);
      o.pos1 = static_cast<uint32_t>(n);
      const uint16_t groupNo = U16(rec, 41);
      if (groupNo != 0) {
        std::string name = std::to_string(groupNo);
        name = "FA" + std::string(6 - name.size(), '0') + name + ".DAT";
        o.groupFile = name;
        // The group file may be the second file of the input.
        const Bytes before = hasSecond && name == m.secondFile ? second : Bytes();
        o.pos2 = static_cast<uint32_t>(before.size() / size);
        o.group = before.substr(0, o.pos2 * size) + rec;
      }
      break;
    }
    default:
      break;
  }
  return o;
}

uint16_t writtenConcordSize = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::UseMemoryConsole(80, 25);
  platform::MakeDir(Root() + "setup");
  platform::MakeDir(BbsDir());
  platform::IoResult();  // they may exist from an earlier run
  diag::SetSetupDir(Root() + "setup/");
  bbs::RegisterAllAutoAdders();
  WriteFile(ListFile(), Settings(0));
  // The adders find the area list in SetupDir and read the BBS directory
  // whole from the settings block.
  FUZZ_CHECK(diag::SetupDir() + "FILEAREA.TVN" == ListFile());
  FUZZ_CHECK(bbs::LoadAutoAddSettings());
  FUZZ_CHECK(bbs::BBSPath() == BbsDir());
  bbs::ResetAutoAddState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const Member& m = kMembers[in.Byte() % std::size(kMembers)];
  const uint16_t templateNo = in.U16();
  const uint16_t sizeSetting = in.U16();
  const uint16_t concordSize = m.recordSize == 0 ? sizeSetting : writtenConcordSize;
  const Bytes area(in.Bytes(in.U16() % 16384));
  const uint16_t secondWord = in.U16();
  const Bytes second(in.Bytes(secondWord % 4096));
  const bool hasSecond = m.secondFile && (!second.empty() || (secondWord & 0x8000));

  // The settings block changes only with Concord's record size.
  if (concordSize != writtenConcordSize) {
    WriteFile(ListFile(), Settings(concordSize));
    writtenConcordSize = concordSize;
  }
  WriteFile(BbsDir() + m.areaFile, area);
  if (hasSecond) WriteFile(BbsDir() + m.secondFile, second);
  bbs::ResetAutoAddState();
  platform::TheConsole().ClrScr();

  const Outcome want = Model(m, templateNo, concordSize, area, hasSecond, second);
  const bool groupIsSecond = !want.groupFile.empty() && want.groupFile == m.secondFile;

  bbs::AreaRecord rec{};
  rec.SetText(formats::kFAreaTag, kTag);
  rec.SetText(formats::kFAreaDescription, kDesc);
  rec.SetText(formats::kFAreaDirectory, kDir);
  rec.SetU16(formats::kFAreaTemplate, templateNo);
  auto adder = bbs::CreateAutoAdder(m.bbsType);
  FUZZ_CHECK(adder != nullptr);
  bool failed = false;
  try {
    adder->AutoAddArea(rec);
  } catch (const platform::RunFailure&) {
    failed = true;
  }
  adder.reset();
  platform::IoResult();
  FUZZ_CHECK(!failed);

  const Bytes after = ReadFile(BbsDir() + m.areaFile);
  const bool added = bbs::AreasRecorded() == 1;
  FUZZ_CHECK(bbs::AreasRecorded() <= 1);
  const bool agree = want.either || added == want.added;
  if (!agree || (added && after != want.area) || (!added && after != area)) {
    size_t at = 0;
    const Bytes& exp = added ? want.area : area;
    while (at < after.size() && at < exp.size() && after[at] == exp[at]) ++at;
    std::fprintf(stderr,
                 "%s: added %d (expected %d), %zu bytes (expected %zu), first difference %zu\n",
                 m.areaFile, added, want.added, after.size(), exp.size(), at);
    FUZZ_CHECK(!"the area file gains exactly the model's record, or stays as it was");
  }
  if (m.secondFile && !(want.either && !added)) {
    const Bytes expSecond = added ? want.second : second;
    if (m.bbsType == 20 && added) {
      // The user file was widened, or (without one) nothing was there to widen.
      if (hasSecond) FUZZ_CHECK(ReadFile(BbsDir() + "USERS.SPF") == expSecond);
    } else if (hasSecond && !(groupIsSecond && added)) {
      FUZZ_CHECK(ReadFile(BbsDir() + m.secondFile) == expSecond);
    }
  }
  if (added && !want.groupFile.empty()) {
    FUZZ_CHECK(ReadFile(BbsDir() + want.groupFile) == want.group);
  }

  const Bytes list = ReadFile(ListFile());
  if (added) {
    const Bytes expected =
        Settings(concordSize) + ListRecord(want.id, want.number, want.pos1, want.pos2);
    if (list != expected) {
      size_t at = 0;
      while (at < list.size() && at < expected.size() && list[at] == expected[at]) ++at;
      std::fprintf(stderr, "area list: %zu bytes, expected %zu, first difference %zu\n",
                   list.size(), expected.size(), at);
      FUZZ_CHECK(!"the area list gains the model's record");
    }
    WriteFile(ListFile(), Settings(concordSize));
  } else {
    FUZZ_CHECK(list == Settings(concordSize));
  }

  // Clear what this input created.
  Remove(BbsDir() + m.areaFile);
  if (m.secondFile) Remove(BbsDir() + m.secondFile);
  if (m.bbsType == 20) Remove(BbsDir() + "USERS.AF");
  if (!want.groupFile.empty()) Remove(BbsDir() + want.groupFile);
  return 0;
}
