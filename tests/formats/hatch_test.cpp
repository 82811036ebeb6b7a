// Hatch records: 214 old bytes to 242 new bytes, field by field.
#include <gtest/gtest.h>

#include "formats/hatch.h"
#include "tests/formats/old_records.h"

namespace {

using namespace formats_test;

// What it must become: every field moved by 28 bytes behind the widened
// field 1, zeros behind every string and in the tail.
Bytes NewHatch() {
  Bytes b(242, 0);
  PutStr(b, 0, "NODELIST.ZIP");        // field 1, LenStr[40] at 0; 13..40 zero
  PutStr(b, 41, "C:\\FIDO\\HATCH\\");  // field 2, LenStr[79] at 41
  PutStr(b, 121, "NODELIST");          // field 3, LenStr[12] at 121
  PutStr(b, 134, "TIC4ME");            // field 4, LenStr[20] at 134
  PutStr(b, 155, "Weekly nodelist");   // field 5, LenStr[80] at 155
  b[236] = 0x01;                       // field 6
  b[237] = 0xFE;                       // field 7
  return b;                            // 238..241: tail, zero
}

Bytes Convert(const Bytes& old) {
  return RunConverter(formats::ConvertHatchRecord, old, formats::kHatchOldSize,
                      formats::kHatchNewSize);
}

TEST(HatchRecord, FieldByField) {
  EXPECT_EQ(Differences(Convert(OldHatch()), NewHatch()), "");
}

TEST(HatchRecord, TwelveCharactersInFieldOneGainZeroRoom) {
  const Bytes got = Convert(OldHatch());
  EXPECT_EQ(got[0], 12);
  EXPECT_EQ(Slice(got, 1, 12), Slice(OldHatch(), 1, 12));
  EXPECT_TRUE(AllZero(got, 13, 28));
}

const Variant kVariants[] = {
    {"tail bytes hold anything",
     [](Bytes& o) {
       PutRaw(o, 210, {0x12, 0x34, 0x56, 0x78});
     },
     [](Bytes&, const Bytes&) {}},
    {"empty strings with garbage behind their lengths",
     [](Bytes& o) {
       for (size_t off : {0, 13, 93, 106, 127}) o[off] = 0;
     },
     [](Bytes& w, const Bytes&) {
       for (size_t off : {0, 41, 121, 134, 155}) PutStr(w, off, "");
       for (size_t i = 0; i < 236; ++i) w[i] = 0;
     }},
    {"damaged field 1 length 255 takes 40 bytes from behind it", [](Bytes& o) { o[0] = 255; },
     [](Bytes& w, const Bytes& o) {
       w[0] = 40;
       PutRaw(w, 1, Slice(o, 1, 40));  // reads on into old field 2
     }},
    {"damaged field 1 length 13 takes one byte of field 2", [](Bytes& o) { o[0] = 13; },
     [](Bytes& w, const Bytes& o) {
       w[0] = 13;
       w[13] = o[13];  // old field 2's length byte
     }},
    {"damaged field 5 length 200 is cut to 80", [](Bytes& o) { o[127] = 200; },
     [](Bytes& w, const Bytes& o) {
       w[155] = 80;
       PutRaw(w, 156, Slice(o, 128, 80));  // old bytes 128..207, all inside field 5
     }},
    {"damaged field 3 length 13 is cut to 12", [](Bytes& o) { o[93] = 13; },
     [](Bytes& w, const Bytes& o) {
       w[121] = 12;
       PutRaw(w, 122, Slice(o, 94, 12));
     }},
};

TEST(HatchRecord, DamagedAndUnusualFields) {
  CheckVariants(formats::ConvertHatchRecord, OldHatch(), NewHatch(), kVariants);
}

}  // namespace
