// The record dump read by the layout tables: each field's line checked
// against the record layouts' known offsets (bytes put at a literal offset
// must show in the line of the field that lives there), the quoting of
// strings and the number texts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>

#include "formats/catalog.h"
#include "formats/real6.h"
#include "formats/recdump.h"
#include "tests/formats/fixture.h"

namespace {

using namespace formats_test;
using formats::FileKind;
using formats::LayoutSide;

constexpr LayoutSide kOld = LayoutSide::Old;
constexpr LayoutSide kNew = LayoutSide::New;

// The dump of one record as lines.
std::vector<std::string> DumpLines(FileKind kind, LayoutSide side, const Bytes& rec,
                                   uint64_t number = 1) {
  std::string out;
  formats::AppendRecordDump(*formats::FormatOf(kind).layout, side, number, rec.data(), out);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line of one field ("" when there is none).
std::string LineOf(const std::vector<std::string>& lines, const std::string& field) {
  const std::string prefix = "1 " + field + " ";
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
  return {};
}

// One probe: bytes put at a literal offset of a zero record of that kind
// and side, and the "kind value" the field there must show.
struct Probe {
  FileKind Kind;
  LayoutSide Side;
  size_t Offset;
  Bytes Put;
  const char* Field;
  std::string Shows;
};

// Three characters as a counted string.
const Bytes kAbc = {3, 'A', 'b', 'c'};
// Real6 100.0 and the double 100.0; Real6 -2.0 and 1.5.
const Bytes kReal6Hundred = {0x87, 0, 0, 0, 0, 0x48};
const Bytes kDoubleHundred = {0, 0, 0, 0, 0, 0, 0x59, 0x40};
const Bytes kReal6MinusTwo = {0x82, 0, 0, 0, 0, 0x80};
const Bytes kDoubleOneAndHalf = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};

const Probe kProbes[] = {
    // Magic filenames, old: fields 1, 3 (LenStr[12] at 14), 4 at 27, 9 at 164,
    // the dropped stretch at 165, the block at 205.
    {FileKind::MgicFile, kOld, 0, {0x7F}, "1", "bytes 7F"},
    {FileKind::MgicFile, kOld, 14, kAbc, "3", "string \"Abc\""},
    {FileKind::MgicFile, kOld, 27, kAbc, "4", "string \"Abc\""},
    {FileKind::MgicFile, kOld, 164, {0x09}, "9", "bytes 09"},
    {FileKind::MgicFile, kOld, 165, {0xAB}, "dropped/new", "bytes AB" + std::string(78, '0')},
    // Magic filenames, new: field 4 widened at 55, 6 at 157, 9 at 220, the
    // added stretch at 221, the block at 261.
    {FileKind::MgicFile, kNew, 55, kAbc, "4", "string \"Abc\""},
    {FileKind::MgicFile, kNew, 157, kAbc, "6", "string \"Abc\""},
    {FileKind::MgicFile, kNew, 220, {0x09}, "9", "bytes 09"},
    {FileKind::MgicFile, kNew, 260, {0xCD}, "dropped/new", "bytes " + std::string(78, '0') + "CD"},
    // Hatch, old: field 2 at 13, 5 at 127, 6 and 7 at 208 and 209, tail at 210.
    {FileKind::Hatch, kOld, 13, kAbc, "2", "string \"Abc\""},
    {FileKind::Hatch, kOld, 127, kAbc, "5", "string \"Abc\""},
    {FileKind::Hatch, kOld, 208, {0x01, 0xFE}, "7", "bytes FE"},
    {FileKind::Hatch, kOld, 210, {1, 2, 3, 4}, "tail", "bytes 01020304"},
    // Hatch, new: everything behind field 1 moved by 28 bytes.
    {FileKind::Hatch, kNew, 41, kAbc, "2", "string \"Abc\""},
    {FileKind::Hatch, kNew, 155, kAbc, "5", "string \"Abc\""},
    {FileKind::Hatch, kNew, 236, {0x01}, "6", "bytes 01"},
    {FileKind::Hatch, kNew, 238, {1, 2, 3, 4}, "tail", "bytes 01020304"},
    // File Manager areas, old: field 9 at 116, the six-byte field 18 at 196
    // (shown as bytes: not a number the conversion reads), 19 at 202, 21 at
    // 204, 27 at 219, the dropped stretch at 226, the block at 240.
    {FileKind::FArea, kOld, 116, kAbc, "9", "string \"Abc\""},
    {FileKind::FArea, kOld, 196, kReal6Hundred, "18", "bytes 870000000048"},
    {FileKind::FArea, kOld, 202, {0x19}, "19", "bytes 19"},
    {FileKind::FArea, kOld, 204, {0x21}, "21", "bytes 210000000000"},
    {FileKind::FArea, kOld, 219, {0x34, 0x12}, "27", "bytes 3412"},
    {FileKind::FArea, kOld, 239, {0xEE}, "dropped/new", "bytes " + std::string(26, '0') + "EE"},
    // File Manager areas, new: the doubles 18 at 196 and 21 at 206, 19 at
    // 204, 27 at 223, the block at 244.
    {FileKind::FArea, kNew, 196, kDoubleHundred, "18", "real 100"},
    {FileKind::FArea, kNew, 204, {0x19}, "19", "bytes 19"},
    {FileKind::FArea, kNew, 206, kDoubleOneAndHalf, "21", "real 1.5"},
    {FileKind::FArea, kNew, 223, {0x34, 0x12}, "27", "bytes 3412"},
    {FileKind::FArea, kNew, 230, {0xEE}, "dropped/new", "bytes EE" + std::string(26, '0')},
    // Groups, old: the Real6 fields 18 at 196 and 21 at 204, the string 33 at 2535.
    {FileKind::Group, kOld, 196, kReal6Hundred, "18", "real 100"},
    {FileKind::Group, kOld, 204, kReal6MinusTwo, "21", "real -2"},
    {FileKind::Group, kOld, 2535, kAbc, "33", "string \"Abc\""},
    // Groups, new: the doubles at 196 and 206, the string at 2539.
    {FileKind::Group, kNew, 196, kDoubleHundred, "18", "real 100"},
    {FileKind::Group, kNew, 206, kDoubleOneAndHalf, "21", "real 1.5"},
    {FileKind::Group, kNew, 2539, kAbc, "33", "string \"Abc\""},
    // Nodes, old: the reals 27 at 175, 28 at 181, 32 at 195, 35 at 264,
    // field 33 at 201, the five bytes 38-42 at 340, the dropped 43 at 345.
    {FileKind::Node, kOld, 175, kReal6Hundred, "27", "real 100"},
    {FileKind::Node, kOld, 181, kReal6MinusTwo, "28", "real -2"},
    {FileKind::Node, kOld, 195, kReal6Hundred, "32", "real 100"},
    {FileKind::Node, kOld, 201, {0x33, 0x44}, "33", "bytes 3344"},
    {FileKind::Node, kOld, 264, kReal6MinusTwo, "35", "real -2"},
    {FileKind::Node, kOld, 340, {1, 2, 3, 4, 5}, "38-42", "bytes 0102030405"},
    {FileKind::Node, kOld, 97, {0x06}, "6-19", "bytes 06" + std::string(26, '0')},
    // Nodes, new: each real 2 bytes further than the one before it.
    {FileKind::Node, kNew, 175, kDoubleHundred, "27", "real 100"},
    {FileKind::Node, kNew, 183, kDoubleOneAndHalf, "28", "real 1.5"},
    {FileKind::Node, kNew, 191, kDoubleHundred, "29", "real 100"},
    {FileKind::Node, kNew, 201, kDoubleOneAndHalf, "32", "real 1.5"},
    {FileKind::Node, kNew, 209, {0x33, 0x44}, "33", "bytes 3344"},
    {FileKind::Node, kNew, 272, kDoubleHundred, "35", "real 100"},
    {FileKind::Node, kNew, 280, kAbc, "36", "string \"Abc\""},
    {FileKind::Node, kNew, 350, {1, 2, 3, 4, 5}, "38-42", "bytes 0102030405"},
};

TEST(RecordDump, EachFieldShowsTheBytesAtItsKnownOffset) {
  for (const Probe& p : kProbes) {
    const formats::RecordFormat& f = formats::FormatOf(p.Kind);
    Bytes rec(p.Side == kOld ? f.oldSize : f.newSize, 0);
    PutRaw(rec, p.Offset, p.Put);
    const auto lines = DumpLines(p.Kind, p.Side, rec);
    EXPECT_EQ(LineOf(lines, p.Field), p.Shows) << f.fileName << (p.Side == kOld ? " old" : " new")
                                               << " offset " << p.Offset << " field " << p.Field;
  }
}

// Every field of a zero record has exactly one line, in table order, none
// with an offset; a zero record shows zero values.
TEST(RecordDump, OneLinePerFieldInTableOrder) {
  for (const formats::RecordFormat& f : formats::AllRecordFormats()) {
    for (const LayoutSide side : {kOld, kNew}) {
      const Bytes rec(side == kOld ? f.oldSize : f.newSize, 0);
      const auto lines = DumpLines(f.kind, side, rec, 7);
      ASSERT_EQ(lines.size(), f.layout->fields.size()) << f.fileName;
      for (size_t i = 0; i < lines.size(); ++i) {
        const std::string prefix = std::string("7 ") + f.layout->fields[i].name + " ";
        EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << f.fileName << ": " << lines[i];
        const std::string value = lines[i].substr(prefix.size());
        EXPECT_TRUE(value == "string \"\"" || value == "real 0" ||
                    value.find_first_not_of('0', 6) == std::string::npos)
            << f.fileName << ": " << lines[i];
      }
    }
  }
}

// The whole dump of one old hatch record.
TEST(RecordDump, WholeHatchRecord) {
  Bytes rec(214, 0xEE);
  PutStr(rec, 0, "NODELIST.ZIP");
  PutStr(rec, 13, "C:\\FIDO\\");
  PutStr(rec, 93, "Say \"hi\"");
  PutRaw(rec, 106, {3, 0x00, 0x7F, 0xE9});
  PutStr(rec, 127, "");
  rec[208] = 0x01;
  rec[209] = 0xFE;
  const std::vector<std::string> want = {
      "2 1 string \"NODELIST.ZIP\"",
      "2 2 string \"C:\\\\FIDO\\\\\"",
      "2 3 string \"Say \\\"hi\\\"\"",
      "2 4 string \"\\x00\\x7F\\xE9\"",
      "2 5 string \"\"",
      "2 6 bytes 01",
      "2 7 bytes FE",
      "2 tail bytes EEEEEEEE",
  };
  EXPECT_EQ(DumpLines(FileKind::Hatch, kOld, rec, 2), want);
}

// A damaged length byte shows the characters up to the capacity and says
// so; the dump never reads past the field.
TEST(RecordDump, LengthByteAboveCapacity) {
  Bytes rec(214, 'x');
  rec[0] = 200;  // field 1, LenStr[12]
  EXPECT_EQ(LineOf(DumpLines(FileKind::Hatch, kOld, rec), "1"),
            "string \"xxxxxxxxxxxx\" length 200 over capacity 12");
  Bytes full(242, 'y');
  full[0] = 40;  // a full LenStr[40] is not damaged
  EXPECT_EQ(LineOf(DumpLines(FileKind::Hatch, kNew, full), "1"),
            "string \"" + std::string(40, 'y') + "\"");
}

TEST(RecordDump, QuoteBytes) {
  struct Case {
    std::string In;
    const char* Out;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain text 09 ~", "\"plain text 09 ~\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\x00\x1F\x7F\x80\xFF", 5), "\"\\x00\\x1F\\x7F\\x80\\xFF\""},
      {"\t\n", "\"\\x09\\x0A\""},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::QuoteBytes(c.In), c.Out) << c.Out;
}

// Numbers read back to the same double, bit for bit; the six-byte reals'
// worked values show as their decimal values.
TEST(RecordDump, NumbersReadBackExactly) {
  struct Worked {
    Bytes Real6;
    const char* Text;
  };
  const Worked worked[] = {
      {{0, 0, 0, 0, 0, 0}, "0"},         {{0, 0x12, 0x34, 0x56, 0x78, 0x9A}, "0"},
      {{0x80, 0, 0, 0, 0, 0}, "0.5"},    {{0x81, 0, 0, 0, 0, 0}, "1"},
      {{0x81, 0, 0, 0, 0, 0x40}, "1.5"}, {{0x82, 0, 0, 0, 0, 0x80}, "-2"},
      {{0x84, 0, 0, 0, 0, 0x20}, "10"},  {{0x87, 0, 0, 0, 0, 0x48}, "100"},
  };
  const formats::Field real6{formats::FieldKind::Real6, 0, 6, 0, 8, "r"};
  for (const Worked& w : worked)
    EXPECT_EQ(formats::FieldText(real6, kOld, w.Real6.data()), std::string("real ") + w.Text);

  std::mt19937_64 random(14);
  std::vector<double> values = {0.1, -0.0, 1e300, -1e-300, 5e-324, 1.7976931348623157e308};
  for (int i = 0; i < 2000; ++i) {
    // Any finite double, and the values a Real6 can hold (fraction F << 13).
    const uint64_t bits = random();
    const double any = std::bit_cast<double>(bits);
    if (std::isfinite(any)) values.push_back(any);
    Bytes r(6);
    for (uint8_t& b : r) b = static_cast<uint8_t>(random());
    values.push_back(formats::Real6ToDouble(r.data()));
  }
  for (const double v : values) {
    const std::string text = formats::NumberText(v);
    const double back = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << text;
  }
  EXPECT_EQ(formats::NumberText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(formats::NumberText(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(formats::NumberText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
