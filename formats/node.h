// Node records (nodefile.tvn): old records of 388 bytes, new records of 398
// bytes. Each of the five six-byte reals becomes an IEEE 754 double, which
// moves the fields behind it by 2 bytes; the last 43 old bytes are dropped
// and the new record ends with 43 zero bytes.
#pragma once

#include <cstdint>

#include "formats/layout.h"

namespace formats {

inline constexpr uint32_t kNodeOldSize = 388;
inline constexpr uint32_t kNodeNewSize = 398;

// kind, old offset, old size, new offset, new size, field
inline constexpr Field kNodeFields[] = {
    {FieldKind::Bytes, 0, 4, 0, 4, "1"},
    {FieldKind::Bytes, 4, 4, 4, 4, "2"},
    {FieldKind::String, 8, 36, 8, 36, "3"},       // LenStr[35]
    {FieldKind::String, 44, 21, 44, 21, "4"},     // LenStr[20]
    {FieldKind::Bytes, 65, 32, 65, 32, "5"},      // 32-byte block
    {FieldKind::Bytes, 97, 14, 97, 14, "6-19"},   // fourteen one-byte fields
    {FieldKind::String, 111, 21, 111, 21, "20"},  // LenStr[20]
    {FieldKind::Bytes, 132, 1, 132, 1, "21"},
    {FieldKind::Bytes, 133, 1, 133, 1, "22"},
    {FieldKind::Bytes, 134, 4, 134, 4, "23"},
    {FieldKind::Bytes, 138, 4, 138, 4, "24"},
    {FieldKind::Bytes, 142, 1, 142, 1, "25"},
    {FieldKind::Bytes, 143, 32, 143, 32, "26"},  // 32-byte block
    {FieldKind::Real6, 175, 6, 175, 8, "27"},
    {FieldKind::Real6, 181, 6, 183, 8, "28"},
    {FieldKind::Real6, 187, 6, 191, 8, "29"},
    {FieldKind::Bytes, 193, 1, 199, 1, "30"},
    {FieldKind::Bytes, 194, 1, 200, 1, "31"},
    {FieldKind::Real6, 195, 6, 201, 8, "32"},
    {FieldKind::Bytes, 201, 2, 209, 2, "33"},
    {FieldKind::String, 203, 61, 211, 61, "34"},  // LenStr[60]
    {FieldKind::Real6, 264, 6, 272, 8, "35"},
    {FieldKind::String, 270, 9, 280, 9, "36"},    // LenStr[8]
    {FieldKind::String, 279, 61, 289, 61, "37"},  // LenStr[60]
    {FieldKind::Bytes, 340, 5, 350, 5, "38-42"},  // five one-byte fields
    {FieldKind::Zero, 345, 43, 355, 43, "dropped/new"},
};

inline constexpr Layout kNodeLayout{"NODEFILE", kNodeOldSize, kNodeNewSize, kNodeFields};
static_assert(LayoutIsSound(kNodeLayout), "node table does not tile its records");

// ConvertNodeRecord(): fills the zero-filled 398-byte new record at `newRec`
// from the 388-byte old record at `oldRec`; the five reals are converted
// with Real6ToDouble.
void ConvertNodeRecord(const uint8_t* oldRec, uint8_t* newRec);

}  // namespace formats
