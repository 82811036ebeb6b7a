// File Manager area records (fareas.tvn): old records of 2535 bytes, new
// records of 2539 bytes. The two six-byte fields 18 and 21 become 8-byte
// doubles set to 0.0 (the old values are not kept), a 14-byte stretch is
// dropped and a zeroed 14-byte stretch is added in front of the 2295-byte
// block, which is kept byte for byte. The group record (group.h) is this
// record plus one string, and its table is built from this one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "base/bytes.h"
#include "formats/layout.h"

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

// FAreaField(): the row of kFAreaFields of field `number` ("1" to "32");
// where a constant is needed, a number the table lacks does not compile.
constexpr const Field& FAreaField(std::string_view number) {
  for (const Field& f : kFAreaFields)
    if (number == f.name) return f;
  throw std::invalid_argument("no such File Manager area field");
}

// The fields of the new record that the auto-adders read.
inline constexpr const Field& kFAreaTag = FAreaField("1");
inline constexpr const Field& kFAreaDescription = FAreaField("3");
inline constexpr const Field& kFAreaFlags = FAreaField("6");  // PCBoard: 255 gives 0, else 1
inline constexpr const Field& kFAreaDirectory = FAreaField("9");
// The number of the BBS area whose settings a new BBS area copies (0: none).
inline constexpr const Field& kFAreaTemplate = FAreaField("27");

static_assert(kFAreaTag.kind == FieldKind::String && kFAreaDescription.kind == FieldKind::String &&
              kFAreaDirectory.kind == FieldKind::String);
static_assert(kFAreaFlags.kind == FieldKind::Bytes && kFAreaFlags.newSize == 1);
static_assert(kFAreaTemplate.kind == FieldKind::Bytes && kFAreaTemplate.newSize == 2);

// FAreaNewRecord: a File Manager area record in its new layout, its 2539
// bytes as they stand in the file. Its fields are read and set through
// their rows of kFAreaFields, the one place that says where they lie; `f`
// is always a row of that table, of the kind the accessor names.
struct FAreaNewRecord {
  std::array<uint8_t, kFAreaNewSize> bytes{};

  // Text(): the characters of String field f, its length byte cut to the
  // capacity.
  std::string_view Text(const Field& f) const {
    const size_t n = std::min<size_t>(bytes[f.newOffset], f.newSize - 1u);
    return std::string_view(reinterpret_cast<const char*>(&bytes[f.newOffset + 1u]), n);
  }
  // SetText(): String field f takes the length of `s` cut to the capacity
  // and that many characters; the bytes behind them keep what they held.
  void SetText(const Field& f, std::string_view s) {
    const size_t n = std::min<size_t>(s.size(), f.newSize - 1u);
    bytes[f.newOffset] = static_cast<uint8_t>(n);
    std::copy_n(s.data(), n, reinterpret_cast<char*>(&bytes[f.newOffset + 1u]));
  }
  // Byte(), SetByte(): a one-byte field.
  uint8_t Byte(const Field& f) const { return bytes[f.newOffset]; }
  void SetByte(const Field& f, uint8_t v) { bytes[f.newOffset] = v; }
  // U16(), SetU16(): a 2-byte field, little-endian.
  uint16_t U16(const Field& f) const { return platform::GetU16(bytes, f.newOffset); }
  void SetU16(const Field& f, uint16_t v) { platform::PutU16(bytes, f.newOffset, v); }
};

static_assert(sizeof(FAreaNewRecord) == kFAreaNewSize && alignof(FAreaNewRecord) == 1);
static_assert(std::is_trivially_copyable_v<FAreaNewRecord>);

// TemplateNumber(): field 27, the BBS area whose settings a new BBS area
// copies (0: none).
inline uint16_t TemplateNumber(const FAreaNewRecord& r) {
  return r.U16(kFAreaTemplate);
}

}  // namespace formats
