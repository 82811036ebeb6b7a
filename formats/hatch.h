// Hatch records (hatch.tvn): old records of 214 bytes, new records of 242
// bytes. The first string widens from 12 to 40 characters, which moves
// everything behind it by 28 bytes; the 4-byte tail is dropped and the new
// tail is zero.
#pragma once

#include <cstdint>

#include "formats/layout.h"

namespace formats {

inline constexpr uint32_t kHatchOldSize = 214;
inline constexpr uint32_t kHatchNewSize = 242;

// kind, old offset, old size, new offset, new size, field
inline constexpr Field kHatchFields[] = {
    {FieldKind::String, 0, 13, 0, 41, "1"},      // LenStr[12] -> LenStr[40]
    {FieldKind::String, 13, 80, 41, 80, "2"},    // LenStr[79]
    {FieldKind::String, 93, 13, 121, 13, "3"},   // LenStr[12]
    {FieldKind::String, 106, 21, 134, 21, "4"},  // LenStr[20]
    {FieldKind::String, 127, 81, 155, 81, "5"},  // LenStr[80]
    {FieldKind::Bytes, 208, 1, 236, 1, "6"},    {FieldKind::Bytes, 209, 1, 237, 1, "7"},
    {FieldKind::Zero, 210, 4, 238, 4, "tail"},
};

inline constexpr Layout kHatchLayout{"HATCH", kHatchOldSize, kHatchNewSize, kHatchFields};
static_assert(LayoutIsSound(kHatchLayout), "hatch table does not tile its records");

// ConvertHatchRecord(): fills the zero-filled 242-byte new record at
// `newRec` from the 214-byte old record at `oldRec`.
void ConvertHatchRecord(const uint8_t* oldRec, uint8_t* newRec);

}  // namespace formats
