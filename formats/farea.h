// File Manager area records (fareas.tvn): old records of 2535 bytes, new
// records of 2539 bytes. The two six-byte fields 18 and 21 become 8-byte
// doubles set to 0.0 (the old values are not kept), a 14-byte stretch is
// dropped and a zeroed 14-byte stretch is added in front of the 2295-byte
// block, which is kept byte for byte. The group record (group.h) is this
// record plus one string, and its table is built from this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "formats/layout.h"
#include "platform/bytes.h"
#include "platform/lenstr.h"

namespace formats {

inline constexpr uint32_t kFAreaOldSize = 2535;
inline constexpr uint32_t kFAreaNewSize = 2539;
inline constexpr uint32_t kFAreaBlockSize = 2295;

// kind, old offset, old size, new offset, new size, field
inline constexpr Field kFAreaFields[] = {
    {FieldKind::String, 0, 41, 0, 41, "1"},    // LenStr[40], area tag
    {FieldKind::String, 41, 13, 41, 13, "2"},  // LenStr[12]
    {FieldKind::String, 54, 56, 54, 56, "3"},  // LenStr[55], description
    {FieldKind::Bytes, 110, 1, 110, 1, "4"},
    {FieldKind::Bytes, 111, 2, 111, 2, "5"},
    {FieldKind::Bytes, 113, 1, 113, 1, "6"},  // flag byte
    {FieldKind::Bytes, 114, 1, 114, 1, "7"},
    {FieldKind::Bytes, 115, 1, 115, 1, "8"},
    {FieldKind::String, 116, 61, 116, 61, "9"},  // LenStr[60], directory
    {FieldKind::Bytes, 177, 2, 177, 2, "10"},
    {FieldKind::Bytes, 179, 2, 179, 2, "11"},
    {FieldKind::Bytes, 181, 1, 181, 1, "12"},
    {FieldKind::Bytes, 182, 1, 182, 1, "13"},
    {FieldKind::Bytes, 183, 2, 183, 2, "14"},
    {FieldKind::Bytes, 185, 1, 185, 1, "15"},
    {FieldKind::Bytes, 186, 1, 186, 1, "16"},
    {FieldKind::String, 187, 9, 187, 9, "17"},      // LenStr[8]
    {FieldKind::Zero, 196, 6, 196, 8, "18", true},  // six-byte field -> double 0.0
    {FieldKind::Bytes, 202, 1, 204, 1, "19"},
    {FieldKind::Bytes, 203, 1, 205, 1, "20"},
    {FieldKind::Zero, 204, 6, 206, 8, "21", true},  // six-byte field -> double 0.0
    {FieldKind::Bytes, 210, 1, 214, 1, "22"},
    {FieldKind::Bytes, 211, 2, 215, 2, "23"},
    {FieldKind::Bytes, 213, 2, 217, 2, "24"},
    {FieldKind::Bytes, 215, 2, 219, 2, "25"},
    {FieldKind::Bytes, 217, 2, 221, 2, "26"},
    {FieldKind::Bytes, 219, 2, 223, 2, "27"},  // template area number
    {FieldKind::Bytes, 221, 2, 225, 2, "28"},
    {FieldKind::Bytes, 223, 1, 227, 1, "29"},
    {FieldKind::Bytes, 224, 1, 228, 1, "30"},
    {FieldKind::Bytes, 225, 1, 229, 1, "31"},
    {FieldKind::Zero, 226, 14, 230, 14, "dropped/new"},
    {FieldKind::Bytes, 240, kFAreaBlockSize, 244, kFAreaBlockSize, "32"},  // block
};

inline constexpr Layout kFAreaLayout{"FAREAS", kFAreaOldSize, kFAreaNewSize, kFAreaFields};
static_assert(LayoutIsSound(kFAreaLayout), "File Manager area table does not tile its records");

// ConvertFAreaRecord(): fills the zero-filled 2539-byte new record at
// `newRec` from the 2535-byte old record at `oldRec`; the doubles of fields
// 18 and 21 stay +0.0.
void ConvertFAreaRecord(const uint8_t* oldRec, uint8_t* newRec);

// FAreaNewRecord: the File Manager area record in its new layout, byte for
// byte (2539 bytes, no padding). Multi-byte numbers are little-endian byte
// arrays; read them with GetU16 / SetU16. The auto-adders read the tag, the
// description, the flag byte, the directory and the template number.
struct FAreaNewRecord {
  LenStr<40> areaTag;              // 0    field 1: the area tag
  LenStr<12> field2;               // 41   field 2
  LenStr<55> description;          // 54   field 3: the area's description
  uint8_t field4;                  // 110  field 4
  uint8_t field5[2];               // 111  field 5, 2-byte
  uint8_t flags;                   // 113  field 6: flag byte (PCBoard: 255 gives 0, else 1)
  uint8_t field7;                  // 114  field 7
  uint8_t field8;                  // 115  field 8
  LenStr<60> directory;            // 116  field 9: the area's directory
  uint8_t field10[2];              // 177  field 10, 2-byte
  uint8_t field11[2];              // 179  field 11, 2-byte
  uint8_t field12;                 // 181  field 12
  uint8_t field13;                 // 182  field 13
  uint8_t field14[2];              // 183  field 14, 2-byte
  uint8_t field15;                 // 185  field 15
  uint8_t field16;                 // 186  field 16
  LenStr<8> field17;               // 187  field 17
  uint8_t field18[8];              // 196  field 18, double (0.0 after conversion)
  uint8_t field19;                 // 204  field 19
  uint8_t field20;                 // 205  field 20
  uint8_t field21[8];              // 206  field 21, double (0.0 after conversion)
  uint8_t field22;                 // 214  field 22
  uint8_t field23[2];              // 215  field 23, 2-byte
  uint8_t field24[2];              // 217  field 24, 2-byte
  uint8_t field25[2];              // 219  field 25, 2-byte
  uint8_t field26[2];              // 221  field 26, 2-byte
  uint8_t templateArea[2];         // 223  field 27: BBS area whose settings are copied (0: none)
  uint8_t field28[2];              // 225  field 28, 2-byte
  uint8_t field29;                 // 227  field 29
  uint8_t field30;                 // 228  field 30
  uint8_t field31;                 // 229  field 31
  uint8_t reserved[14];            // 230  zero
  uint8_t block[kFAreaBlockSize];  // 244  field 32, carried byte for byte
};

static_assert(sizeof(FAreaNewRecord) == kFAreaNewSize && alignof(FAreaNewRecord) == 1);
static_assert(std::is_trivially_copyable_v<FAreaNewRecord> &&
              std::is_standard_layout_v<FAreaNewRecord>);
static_assert(offsetof(FAreaNewRecord, areaTag) == 0);
static_assert(offsetof(FAreaNewRecord, field2) == 41);
static_assert(offsetof(FAreaNewRecord, description) == 54);
static_assert(offsetof(FAreaNewRecord, field4) == 110);
static_assert(offsetof(FAreaNewRecord, flags) == 113);
static_assert(offsetof(FAreaNewRecord, directory) == 116);
static_assert(offsetof(FAreaNewRecord, field10) == 177);
static_assert(offsetof(FAreaNewRecord, field17) == 187);
static_assert(offsetof(FAreaNewRecord, field18) == 196);
static_assert(offsetof(FAreaNewRecord, field19) == 204);
static_assert(offsetof(FAreaNewRecord, field21) == 206);
static_assert(offsetof(FAreaNewRecord, field22) == 214);
static_assert(offsetof(FAreaNewRecord, templateArea) == 223);
static_assert(offsetof(FAreaNewRecord, field31) == 229);
static_assert(offsetof(FAreaNewRecord, reserved) == 230);
static_assert(offsetof(FAreaNewRecord, block) == 244);

// TemplateNumber(): field 27, the BBS area whose settings a new BBS area
// copies (0: none).
constexpr uint16_t TemplateNumber(const FAreaNewRecord& r) {
  return platform::GetU16(r.templateArea);
}

}  // namespace formats
