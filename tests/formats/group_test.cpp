// Group records: a File Manager area record whose two six-byte fields are
// reals converted to doubles, followed by a LenStr[25].
#include <gtest/gtest.h>

#include "formats/farea.h"
#include "formats/group.h"
#include "formats/real6.h"
#include "tests/formats/old_records.h"
#include "tools/sample.h"

namespace {

using namespace formats_test;

// The new group record: the new area record with the reals converted, then
// field 33.
Bytes NewGroup() {
  Bytes b = NewFArea();
  PutRaw(b, 196, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});  // field 18, double 1.5
  PutRaw(b, 206, {0, 0, 0, 0, 0, 0, 0x59, 0x40});  // field 21, double 100.0
  b.resize(2565, 0);
  PutStr(b, 2539, "Programs");  // field 33, LenStr[25] at 2539
  return b;
}

Bytes ConvertGroup(const Bytes& old) {
  return RunConverter(formats::ConvertGroupRecord, old, formats::kGroupOldSize,
                      formats::kGroupNewSize);
}

TEST(GroupRecord, FieldByField) {
  EXPECT_EQ(Differences(ConvertGroup(OldGroup()), NewGroup()), "");
}

const Variant kVariants[] = {
    {"Real6 1.0 in field 18 gives the double bytes 00 .. F0 3F",
     [](Bytes& o) {
       PutRaw(o, 196, {0x81, 0, 0, 0, 0, 0});
     },
     [](Bytes& w, const Bytes&) {
       PutRaw(w, 196, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
     }},
    {"zero exponent bytes give 0.0 whatever the other bytes hold",
     [](Bytes& o) {
       PutRaw(o, 196, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
       PutRaw(o, 204, {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
     },
     [](Bytes& w, const Bytes&) {
       PutRaw(w, 196, Bytes(8, 0));
       PutRaw(w, 206, Bytes(8, 0));
     }},
    {"damaged field 33 length 255 is cut to 25 and stays inside the record",
     [](Bytes& o) { o[2535] = 255; },
     [](Bytes& w, const Bytes& o) {
       w[2539] = 25;
       PutRaw(w, 2540, Slice(o, 2536, 25));  // old bytes up to 2560, the record's last
     }},
    {"dropped bytes 226..239 hold anything", [](Bytes& o) { PutRaw(o, 226, Pattern(14, 77)); },
     [](Bytes&, const Bytes&) {}},
};

TEST(GroupRecord, DamagedAndUnusualFields) {
  CheckVariants(formats::ConvertGroupRecord, OldGroup(), NewGroup(), kVariants);
}

// The group conversion of a record equals the area conversion of its first
// 2535 bytes except in the two doubles (converted instead of reset) and the
// extra string; checked on the fixture and on sample records.
TEST(GroupRecord, IsTheAreaConversionWithRealsAndAString) {
  std::vector<Bytes> olds = {OldGroup()};
  for (int i = 0; i < 20; ++i)
    olds.push_back(formats::SampleOldRecord(formats::FileKind::Group, 7, i));
  for (size_t n = 0; n < olds.size(); ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    const Bytes& old = olds[n];
    const Bytes group = ConvertGroup(old);
    const Bytes area = RunConverter(formats::ConvertFAreaRecord, Slice(old, 0, 2535),
                                    formats::kFAreaOldSize, formats::kFAreaNewSize);
    Bytes groupHead = Slice(group, 0, 2539);
    EXPECT_EQ(Slice(groupHead, 196, 8), DoubleAt(formats::Real6ToDouble(old.data() + 196)));
    EXPECT_EQ(Slice(groupHead, 206, 8), DoubleAt(formats::Real6ToDouble(old.data() + 204)));
    PutRaw(groupHead, 196, Bytes(8, 0));
    PutRaw(groupHead, 206, Bytes(8, 0));
    EXPECT_EQ(Differences(groupHead, area), "");
  }
}

// The group table is the area table with two kinds changed and one row more.
TEST(GroupRecord, TableReusesTheAreaTable) {
  ASSERT_EQ(std::size(formats::kGroupFields), std::size(formats::kFAreaFields) + 1);
  for (size_t i = 0; i < std::size(formats::kFAreaFields); ++i) {
    const formats::Field& a = formats::kFAreaFields[i];
    const formats::Field& g = formats::kGroupFields[i];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(g.oldOffset, a.oldOffset);
    EXPECT_EQ(g.newOffset, a.newOffset);
    EXPECT_EQ(g.oldSize, a.oldSize);
    EXPECT_EQ(g.newSize, a.newSize);
    const bool real = std::string_view(a.name) == "18" || std::string_view(a.name) == "21";
    EXPECT_EQ(g.kind, real ? formats::FieldKind::Real6 : a.kind);
  }
}

}  // namespace
