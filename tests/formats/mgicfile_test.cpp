// Magic filename records: 2500 old bytes to 2556 new bytes, field by field.
#include <gtest/gtest.h>

#include "formats/mgicfile.h"
#include "tests/formats/old_records.h"

namespace {

using namespace formats_test;

// Expected bytes are written out by hand, not derived from the field table, so a wrong offset in
// the table shows up as a difference. Starting from zeros also sets what must stand behind each
// string's text.
Bytes NewMgic() {
  Bytes b(2556, 0);
  b[0] = 0x03;                             // field 1
  PutStr(b, 1, "NODELIST");                // field 2, LenStr[12] at 1
  PutStr(b, 14, "NODELIST.ZIP");           // field 3, LenStr[40] at 14; 27..54 zero
  PutStr(b, 55, "NODEDIFF.A07");           // field 4, LenStr[40] at 55; 68..95 zero
  PutStr(b, 96, "C:\\FIDO\\NODELIST\\");   // field 5, LenStr[60] at 96
  PutStr(b, 157, "Nodelist of the zone");  // field 6, LenStr[60] at 157
  b[218] = 0x01;                           // field 7
  b[219] = 0x00;                           // field 8
  b[220] = 0xFF;                           // field 9
  // The block moves from 205 to 261, that is by 56: 28 for each of the two widened strings. Its
  // 2295 bytes end at 2555, the record's last.
  PutRaw(b, 261, Pattern(2295, 0x30));     // field 10, block at 261
  return b;                                // 221..260: new stretch, zero
}

// The output block starts zeroed, so an expected zero holds whether the converter writes it or
// leaves it.
Bytes Convert(const Bytes& old) {
  return RunConverter(formats::ConvertMgicFileRecord, old, formats::kMgicFileOldSize,
                      formats::kMgicFileNewSize);
}

TEST(MgicFileRecord, FieldByField) {
  EXPECT_EQ(Differences(Convert(OldMgic()), NewMgic()), "");
}

TEST(MgicFileRecord, WidenedFieldsKeepTwelveCharactersAndGain28Zeros) {
  const Bytes got = Convert(OldMgic());
  for (size_t off : {14, 55}) {
    SCOPED_TRACE(off);
    EXPECT_EQ(got[off], 12);
    // Skips the length byte and 12 characters: 14 + 13 = 27, and 28 bytes from there end at 54,
    // just before field 4.
    EXPECT_TRUE(AllZero(got, off + 13, 28));
  }
}

const Variant kVariants[] = {
    {"dropped bytes 165..204 hold anything", [](Bytes& o) { PutRaw(o, 165, Pattern(40, 1)); },
     [](Bytes&, const Bytes&) {}},
    {"the block is copied with whatever it holds",
     [](Bytes& o) { PutRaw(o, 205, Bytes(2295, 0xEE)); },
     [](Bytes& w, const Bytes&) { PutRaw(w, 261, Bytes(2295, 0xEE)); }},
    {"damaged field 3 length 255 takes 40 bytes, reading into fields 4 and 5",
     [](Bytes& o) { o[14] = 255; },
     [](Bytes& w, const Bytes& o) {
       w[14] = 40;
       // Old bytes 15..54: field 3's 12 characters, all 13 bytes of field 4, then the first 15 of
       // field 5.
       PutRaw(w, 15, Slice(o, 15, 40));
     }},
    {"damaged field 4 length 41 is cut to 40", [](Bytes& o) { o[27] = 41; },
     [](Bytes& w, const Bytes& o) {
       w[55] = 40;
       // Old bytes 28..67, so 28 of them come from field 5.
       PutRaw(w, 56, Slice(o, 28, 40));
     }},
    {"damaged field 2 length 13 is cut to 12", [](Bytes& o) { o[1] = 13; },
     [](Bytes& w, const Bytes& o) {
       w[1] = 12;
       // Stops at old byte 13; byte 14 is field 3's length.
       PutRaw(w, 2, Slice(o, 2, 12));
     }},
    {"damaged field 6 length 61 is cut to 60", [](Bytes& o) { o[101] = 61; },
     [](Bytes& w, const Bytes& o) {
       w[157] = 60;
       PutRaw(w, 158, Slice(o, 102, 60));
     }},
    {"empty field 5 with garbage behind it", [](Bytes& o) { o[40] = 0; },
     [](Bytes& w, const Bytes&) { PutRaw(w, 96, Bytes(61, 0)); }},
};

TEST(MgicFileRecord, DamagedAndUnusualFields) {
  CheckVariants(formats::ConvertMgicFileRecord, OldMgic(), NewMgic(), kVariants);
}

}  // namespace
