// Node records: 388 old bytes to 398 new bytes; five six-byte reals become
// doubles and move the fields behind them.
#include <gtest/gtest.h>

#include "formats/node.h"
#include "tests/formats/old_records.h"

namespace {

using namespace formats_test;

Bytes NewNode() {
  Bytes b(398, 0);
  PutRaw(b, 0, {0x01, 0x02, 0x03, 0x04});          // field 1
  PutRaw(b, 4, {0x05, 0x06, 0x07, 0x08});          // field 2
  PutStr(b, 8, "The Local Board");                 // field 3 at 8
  PutStr(b, 44, "2:280/1027");                     // field 4 at 44
  PutRaw(b, 65, Pattern(32, 0x10));                // field 5 at 65
  PutRaw(b, 97, Pattern(14, 0x90));                // fields 6..19 at 97
  PutStr(b, 111, "SECRET");                        // field 20 at 111
  b[132] = 0x15;                                   // field 21
  b[133] = 0x16;                                   // field 22
  PutRaw(b, 134, {0x17, 0x17, 0x17, 0x17});        // field 23
  PutRaw(b, 138, {0x18, 0x18, 0x18, 0x18});        // field 24
  b[142] = 0x19;                                   // field 25
  PutRaw(b, 143, Pattern(32, 0xA0));               // field 26
  PutRaw(b, 175, {0, 0, 0, 0, 0, 0, 0x59, 0x40});  // field 27, double 100.0
  PutRaw(b, 183, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});  // field 28, double 1.5
  PutRaw(b, 191, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F});  // field 29, double 0.5
  b[199] = 0x1E;                                   // field 30, moved by 6
  b[200] = 0x1F;                                   // field 31
  PutRaw(b, 201, {0, 0, 0, 0, 0, 0, 0x00, 0xC0});  // field 32, double -2.0
  PutRaw(b, 209, {0x21, 0x22});                    // field 33, behind the fourth double
  PutStr(b, 211, "C:\\FIDO\\INBOUND\\");           // field 34 at 211
  PutRaw(b, 272, {0, 0, 0, 0, 0, 0, 0x24, 0x40});  // field 35, double 10.0
  PutStr(b, 280, "PW");                            // field 36 at 280
  PutStr(b, 289, "C:\\FIDO\\OUTBOUND\\");          // field 37 at 289
  PutRaw(b, 350, {0x26, 0x27, 0x28, 0x29, 0x2A});  // fields 38..42 at 350
  return b;                                        // 355..397: zero
}

TEST(NodeRecord, FieldByField) {
  const Bytes got = RunConverter(formats::ConvertNodeRecord, OldNode(), formats::kNodeOldSize,
                                 formats::kNodeNewSize);
  EXPECT_EQ(Differences(got, NewNode()), "");
}

const Variant kVariants[] = {
    {"zero exponent bytes give eight zero bytes, whatever the rest holds",
     [](Bytes& o) {
       for (size_t off : {175, 181, 187, 195, 264}) {
         PutRaw(o, off, {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A});
       }
     },
     [](Bytes& w, const Bytes&) {
       for (size_t off : {175, 183, 191, 201, 272}) PutRaw(w, off, Bytes(8, 0));
     }},
    {"dropped bytes 345..387 hold anything", [](Bytes& o) { PutRaw(o, 345, Pattern(43, 3)); },
     [](Bytes&, const Bytes&) {}},
    {"damaged field 3 length 255 is cut to 35", [](Bytes& o) { o[8] = 255; },
     [](Bytes& w, const Bytes& o) {
       w[8] = 35;
       PutRaw(w, 9, Slice(o, 9, 35));
     }},
    {"damaged field 36 length 9 is cut to 8", [](Bytes& o) { o[270] = 9; },
     [](Bytes& w, const Bytes& o) {
       w[280] = 8;
       PutRaw(w, 281, Slice(o, 271, 8));
     }},
    {"damaged field 37 length 255 (the last string) is cut to 60", [](Bytes& o) { o[279] = 255; },
     [](Bytes& w, const Bytes& o) {
       w[289] = 60;
       PutRaw(w, 290, Slice(o, 280, 60));
     }},
};

TEST(NodeRecord, DamagedAndUnusualFields) {
  CheckVariants(formats::ConvertNodeRecord, OldNode(), NewNode(), kVariants);
}

}  // namespace
