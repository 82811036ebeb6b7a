// File Manager area records: 2535 old bytes to 2539 new bytes, and the
// byte-exact new record that the auto-adders read.
#include <gtest/gtest.h>

#include <cstring>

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

// The record struct reads the converted bytes as the auto-adders need them.
TEST(FAreaNewRecord, ReadsTheConvertedBytes) {
  const Bytes bytes = Convert(OldFArea());
  formats::FAreaNewRecord r;
  ASSERT_EQ(sizeof r, bytes.size());
  std::memcpy(&r, bytes.data(), sizeof r);
  EXPECT_EQ(r.areaTag.View(), "UTILS");
  EXPECT_EQ(r.description.View(), "Utilities for DOS and Windows");
  EXPECT_EQ(r.flags, 0xFF);
  EXPECT_EQ(r.directory.View(), "C:\\FILES\\UTILS\\");
  EXPECT_EQ(formats::TemplateNumber(r), 3);
  EXPECT_EQ(platform::GetU16(r.field5), 0x1505);
  EXPECT_EQ(r.field31, 0x1F);
  EXPECT_EQ(r.block[0], 0x40);
  platform::SetU16(r.templateArea, 0x1234);
  Bytes back(sizeof r);
  std::memcpy(back.data(), &r, sizeof r);
  EXPECT_EQ(back[223], 0x34);
  EXPECT_EQ(back[224], 0x12);
}

// The struct's members and the conversion table name the same new offsets.
TEST(FAreaNewRecord, MembersMatchTheTable) {
  struct Row {
    const char* field;
    size_t offset;
  };
  const Row rows[] = {
      {"1", offsetof(formats::FAreaNewRecord, areaTag)},
      {"3", offsetof(formats::FAreaNewRecord, description)},
      {"6", offsetof(formats::FAreaNewRecord, flags)},
      {"9", offsetof(formats::FAreaNewRecord, directory)},
      {"18", offsetof(formats::FAreaNewRecord, field18)},
      {"21", offsetof(formats::FAreaNewRecord, field21)},
      {"27", offsetof(formats::FAreaNewRecord, templateArea)},
      {"dropped/new", offsetof(formats::FAreaNewRecord, reserved)},
      {"32", offsetof(formats::FAreaNewRecord, block)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    bool found = false;
    for (const formats::Field& f : formats::kFAreaFields) {
      if (std::string_view(f.name) == row.field) {
        EXPECT_EQ(f.newOffset, row.offset);
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
