// A good File Manager area record in both layouts, shared by the area and
// group tests (a group record starts with an area record).
#pragma once

#include "tests/formats/fixture.h"

namespace formats_test {

// Old area record, 2535 bytes. 0xEE fills the bytes behind each string's
// length and the dropped stretch; fields 18 and 21 hold the reals 1.5 and
// 100.0.
inline Bytes OldFArea() {
  Bytes b(2535, 0xEE);
  PutStr(b, 0, "UTILS");                           // field 1, LenStr[40] at 0: area tag
  PutStr(b, 41, "PROGRAMS");                       // field 2, LenStr[12] at 41
  PutStr(b, 54, "Utilities for DOS and Windows");  // field 3, LenStr[55] at 54: description
  b[110] = 0x04;                                   // field 4, byte
  PutRaw(b, 111, {0x05, 0x15});                    // field 5, 2-byte
  b[113] = 0xFF;                                   // field 6, flag byte
  b[114] = 0x07;                                   // field 7
  b[115] = 0x08;                                   // field 8
  PutStr(b, 116, "C:\\FILES\\UTILS\\");            // field 9, LenStr[60] at 116: directory
  PutRaw(b, 177, {0x0A, 0x1A});                    // field 10, 2-byte
  PutRaw(b, 179, {0x0B, 0x1B});                    // field 11, 2-byte
  b[181] = 0x0C;                                   // field 12
  b[182] = 0x0D;                                   // field 13
  PutRaw(b, 183, {0x0E, 0x1E});                    // field 14, 2-byte
  b[185] = 0x0F;                                   // field 15
  b[186] = 0x10;                                   // field 16
  PutStr(b, 187, "SECRET");                        // field 17, LenStr[8] at 187
  PutRaw(b, 196, {0x81, 0, 0, 0, 0, 0x40});        // field 18, six bytes (Real6 1.5)
  b[202] = 0x13;                                   // field 19
  b[203] = 0x14;                                   // field 20
  PutRaw(b, 204, {0x87, 0, 0, 0, 0, 0x48});        // field 21, six bytes (Real6 100.0)
  b[210] = 0x16;                                   // field 22
  PutRaw(b, 211, {0x17, 0x27});                    // field 23, 2-byte
  PutRaw(b, 213, {0x18, 0x28});                    // field 24, 2-byte
  PutRaw(b, 215, {0x19, 0x29});                    // field 25, 2-byte
  PutRaw(b, 217, {0x1A, 0x2A});                    // field 26, 2-byte
  PutRaw(b, 219, {0x03, 0x00});                    // field 27, 2-byte: template area 3
  PutRaw(b, 221, {0x1C, 0x2C});                    // field 28, 2-byte
  b[223] = 0x1D;                                   // field 29
  b[224] = 0x1E;                                   // field 30
  b[225] = 0x1F;                                   // field 31
  PutRaw(b, 240, Pattern(2295, 0x40));             // field 32, block at 240
  return b;                                        // 226..239: dropped, 0xEE
}

// The new area record, 2539 bytes: fields 18 and 21 are 0.0.
inline Bytes NewFArea() {
  Bytes b(2539, 0);
  PutStr(b, 0, "UTILS");                           // field 1 at 0
  PutStr(b, 41, "PROGRAMS");                       // field 2 at 41
  PutStr(b, 54, "Utilities for DOS and Windows");  // field 3 at 54
  b[110] = 0x04;                                   // field 4
  PutRaw(b, 111, {0x05, 0x15});                    // field 5
  b[113] = 0xFF;                                   // field 6
  b[114] = 0x07;                                   // field 7
  b[115] = 0x08;                                   // field 8
  PutStr(b, 116, "C:\\FILES\\UTILS\\");            // field 9 at 116
  PutRaw(b, 177, {0x0A, 0x1A});                    // field 10
  PutRaw(b, 179, {0x0B, 0x1B});                    // field 11
  b[181] = 0x0C;                                   // field 12
  b[182] = 0x0D;                                   // field 13
  PutRaw(b, 183, {0x0E, 0x1E});                    // field 14
  b[185] = 0x0F;                                   // field 15
  b[186] = 0x10;                                   // field 16
  PutStr(b, 187, "SECRET");                        // field 17 at 187
  // 196..203: field 18, double 0.0
  b[204] = 0x13;  // field 19, moved by 2
  b[205] = 0x14;  // field 20
  // 206..213: field 21, double 0.0
  b[214] = 0x16;                        // field 22, moved by 4
  PutRaw(b, 215, {0x17, 0x27});         // field 23
  PutRaw(b, 217, {0x18, 0x28});         // field 24
  PutRaw(b, 219, {0x19, 0x29});         // field 25
  PutRaw(b, 221, {0x1A, 0x2A});         // field 26
  PutRaw(b, 223, {0x03, 0x00});         // field 27, template area 3
  PutRaw(b, 225, {0x1C, 0x2C});         // field 28
  b[227] = 0x1D;                        // field 29
  b[228] = 0x1E;                        // field 30
  b[229] = 0x1F;                        // field 31
  PutRaw(b, 244, Pattern(2295, 0x40));  // field 32, block at 244
  return b;                             // 230..243: zero
}

}  // namespace formats_test
