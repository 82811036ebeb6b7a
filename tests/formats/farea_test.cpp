// File Manager area records: 2535 old bytes to 2539 new bytes, and the
// byte-exact new record that the auto-adders read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "formats/farea.h"
#include "tests/formats/farea_fixture.h"

namespace {

using namespace formats_test;

Bytes Convert(const Bytes& old) {
  return RunConverter(formats::ConvertFAreaRecord, old, formats::kFAreaOldSize,
                      formats::kFAreaNewSize);
}

TEST(FAreaRecord, FieldByField) {
  EXPECT_EQ(Differences(Convert(OldFArea()), NewFArea()), "");
}

const Variant kVariants[] = {
    {"six-byte fields 18 and 21 are not read: new doubles stay 0.0",
     [](Bytes& o) {
       PutRaw(o, 196, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
       PutRaw(o, 204, {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
     },
     [](Bytes&, const Bytes&) {}},
    {"dropped bytes 226..239 hold anything", [](Bytes& o) { PutRaw(o, 226, Pattern(14, 9)); },
     [](Bytes&, const Bytes&) {}},
    {"the block keeps garbage byte for byte", [](Bytes& o) { PutRaw(o, 240, Bytes(2295, 0xEE)); },
     [](Bytes& w, const Bytes&) { PutRaw(w, 244, Bytes(2295, 0xEE)); }},
    {"damaged tag length 255 is cut to 40", [](Bytes& o) { o[0] = 255; },
     [](Bytes& w, const Bytes& o) {
       w[0] = 40;
       PutRaw(w, 1, Slice(o, 1, 40));
     }},
    {"damaged field 17 length 9 is cut to 8", [](Bytes& o) { o[187] = 9; },
     [](Bytes& w, const Bytes& o) {
       w[187] = 8;
       PutRaw(w, 188, Slice(o, 188, 8));
     }},
    {"empty directory with garbage behind it", [](Bytes& o) { o[116] = 0; },
     [](Bytes& w, const Bytes&) { PutRaw(w, 116, Bytes(61, 0)); }},
};

TEST(FAreaRecord, DamagedAndUnusualFields) {
  CheckVariants(formats::ConvertFAreaRecord, OldFArea(), NewFArea(), kVariants);
}

// The record read by its table rows gives the converted bytes as the
// auto-adders need them, and a field set through its row lands there.
TEST(FAreaNewRecord, ReadsTheConvertedBytes) {
  using formats::FAreaField;
  const Bytes bytes = Convert(OldFArea());
  formats::FAreaNewRecord r;
  ASSERT_EQ(r.bytes.size(), bytes.size());
  std::memcpy(r.bytes.data(), bytes.data(), r.bytes.size());
  EXPECT_EQ(r.Text(formats::kFAreaTag), "UTILS");
  EXPECT_EQ(r.Text(formats::kFAreaDescription), "Utilities for DOS and Windows");
  EXPECT_EQ(r.Byte(formats::kFAreaFlags), 0xFF);
  EXPECT_EQ(r.Text(formats::kFAreaDirectory), "C:\\FILES\\UTILS\\");
  EXPECT_EQ(formats::TemplateNumber(r), 3);
  EXPECT_EQ(r.U16(FAreaField("5")), 0x1505);
  EXPECT_EQ(r.Byte(FAreaField("31")), 0x1F);
  EXPECT_EQ(r.bytes[FAreaField("32").newOffset], 0x40);
  r.SetU16(formats::kFAreaTemplate, 0x1234);
  EXPECT_EQ(r.bytes[223], 0x34);
  EXPECT_EQ(r.bytes[224], 0x12);
}

// A text set through a string row is cut to the field's capacity, the bytes
// behind the new length keep what they held, and a damaged length byte is
// read as the capacity.
TEST(FAreaNewRecord, TextFollowsTheCopyRule) {
  formats::FAreaNewRecord r;
  r.bytes.fill(0xEE);
  r.SetText(formats::kFAreaTag, std::string(50, 'T'));
  EXPECT_EQ(r.bytes[0], 40);
  EXPECT_EQ(r.Text(formats::kFAreaTag), std::string(40, 'T'));
  EXPECT_EQ(r.bytes[41], 0xEE);  // field 2's length byte
  r.SetText(formats::kFAreaTag, "AB");
  EXPECT_EQ(r.Text(formats::kFAreaTag), "AB");
  EXPECT_EQ(r.bytes[3], 'T');
  r.bytes[116] = 200;  // directory, capacity 60
  EXPECT_EQ(r.Text(formats::kFAreaDirectory).size(), 60u);
}

// The rows the auto-adders read are the fields of the record's data model.
TEST(FAreaNewRecord, NamedFieldsAreTheirRows) {
  struct Row {
    const formats::Field& field;
    const char* number;
    size_t offset;
    size_t size;
  };
  const Row rows[] = {
      {formats::kFAreaTag, "1", 0, 41},        {formats::kFAreaDescription, "3", 54, 56},
      {formats::kFAreaFlags, "6", 113, 1},     {formats::kFAreaDirectory, "9", 116, 61},
      {formats::kFAreaTemplate, "27", 223, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(std::string_view(row.field.name), row.number);
    EXPECT_EQ(row.field.newOffset, row.offset);
    EXPECT_EQ(row.field.newSize, row.size);
  }
}

}  // namespace
