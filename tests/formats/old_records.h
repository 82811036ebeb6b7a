// The good old record of each file kind, built field by field with a
// comment per field: the format tests convert them field by field, the
// driver tests make whole files of them.
#pragma once

#include "tests/formats/farea_fixture.h"
#include "tests/formats/fixture.h"

namespace formats_test {

// A good old hatch record. 0xEE fills every byte that must not reach the
// new record: the bytes behind each string's length and the tail.
inline Bytes OldHatch() {
  Bytes b(214, 0xEE);
  PutStr(b, 0, "NODELIST.ZIP");        // field 1, LenStr[12] at 0: 12 characters, full
  PutStr(b, 13, "C:\\FIDO\\HATCH\\");  // field 2, LenStr[79] at 13
  PutStr(b, 93, "NODELIST");           // field 3, LenStr[12] at 93
  PutStr(b, 106, "TIC4ME");            // field 4, LenStr[20] at 106
  PutStr(b, 127, "Weekly nodelist");   // field 5, LenStr[80] at 127
  b[208] = 0x01;                       // field 6, byte
  b[209] = 0xFE;                       // field 7, byte
  return b;                            // 210..213: tail, 0xEE
}

// A good old magic filename record. 0xEE fills the bytes behind each
// string's length and the dropped stretch; the 2295-byte block holds a
// pattern with garbage.
inline Bytes OldMgic() {
  Bytes b(2500, 0xEE);
  b[0] = 0x03;                             // field 1, byte
  PutStr(b, 1, "NODELIST");                // field 2, LenStr[12] at 1
  PutStr(b, 14, "NODELIST.ZIP");           // field 3, LenStr[12] at 14: 12 characters
  PutStr(b, 27, "NODEDIFF.A07");           // field 4, LenStr[12] at 27: 12 characters
  PutStr(b, 40, "C:\\FIDO\\NODELIST\\");   // field 5, LenStr[60] at 40
  PutStr(b, 101, "Nodelist of the zone");  // field 6, LenStr[60] at 101
  b[162] = 0x01;                           // field 7, byte
  b[163] = 0x00;                           // field 8, byte
  b[164] = 0xFF;                           // field 9, byte
  PutRaw(b, 205, Pattern(2295, 0x30));     // field 10, block at 205
  return b;                                // 165..204: dropped, 0xEE
}

// The good old group record: the area record, then field 33.
inline Bytes OldGroup() {
  Bytes b = OldFArea();
  b.resize(2561, 0xEE);
  PutStr(b, 2535, "Programs");  // field 33, LenStr[25] at 2535
  return b;
}

// Six-byte reals of the node record.
inline const Bytes kReal1_5 = {0x81, 0, 0, 0, 0, 0x40};
inline const Bytes kReal100 = {0x87, 0, 0, 0, 0, 0x48};
inline const Bytes kRealHalf = {0x80, 0, 0, 0, 0, 0};
inline const Bytes kRealMinus2 = {0x82, 0, 0, 0, 0, 0x80};
inline const Bytes kReal10 = {0x84, 0, 0, 0, 0, 0x20};

// A good old node record; 0xEE behind every string's length and in the
// dropped 43 bytes.
inline Bytes OldNode() {
  Bytes b(388, 0xEE);
  PutRaw(b, 0, {0x01, 0x02, 0x03, 0x04});          // field 1, 4-byte
  PutRaw(b, 4, {0x05, 0x06, 0x07, 0x08});          // field 2, 4-byte
  PutStr(b, 8, "The Local Board");                 // field 3, LenStr[35] at 8
  PutStr(b, 44, "2:280/1027");                     // field 4, LenStr[20] at 44
  PutRaw(b, 65, Pattern(32, 0x10));                // field 5, 32-byte block
  PutRaw(b, 97, Pattern(14, 0x90));                // fields 6..19, fourteen bytes
  PutStr(b, 111, "SECRET");                        // field 20, LenStr[20] at 111
  b[132] = 0x15;                                   // field 21
  b[133] = 0x16;                                   // field 22
  PutRaw(b, 134, {0x17, 0x17, 0x17, 0x17});        // field 23, 4-byte
  PutRaw(b, 138, {0x18, 0x18, 0x18, 0x18});        // field 24, 4-byte
  b[142] = 0x19;                                   // field 25
  PutRaw(b, 143, Pattern(32, 0xA0));               // field 26, 32-byte block
  PutRaw(b, 175, kReal100);                        // field 27, Real6 100.0
  PutRaw(b, 181, kReal1_5);                        // field 28, Real6 1.5
  PutRaw(b, 187, kRealHalf);                       // field 29, Real6 0.5
  b[193] = 0x1E;                                   // field 30
  b[194] = 0x1F;                                   // field 31
  PutRaw(b, 195, kRealMinus2);                     // field 32, Real6 -2.0
  PutRaw(b, 201, {0x21, 0x22});                    // field 33, 2-byte
  PutStr(b, 203, "C:\\FIDO\\INBOUND\\");           // field 34, LenStr[60] at 203
  PutRaw(b, 264, kReal10);                         // field 35, Real6 10.0
  PutStr(b, 270, "PW");                            // field 36, LenStr[8] at 270
  PutStr(b, 279, "C:\\FIDO\\OUTBOUND\\");          // field 37, LenStr[60] at 279
  PutRaw(b, 340, {0x26, 0x27, 0x28, 0x29, 0x2A});  // fields 38..42
  return b;                                        // 345..387: dropped, 0xEE
}

}  // namespace formats_test
