// Magic filename records (MGICFILE.TVN): old records of 2500 bytes, new
// records of 2556 bytes. Fields 3 and 4 widen from 12 to 40 characters, a
// 40-byte stretch behind field 9 is dropped and a zeroed 40-byte stretch
// takes its place in front of the 2295-byte block, which is kept byte for
// byte.
#pragma once

#include <cstdint>

#include "formats/layout.h"

namespace formats {

inline constexpr uint32_t kMgicFileOldSize = 2500;
inline constexpr uint32_t kMgicFileNewSize = 2556;

// kind, old offset, old size, new offset, new size, field
inline constexpr Field kMgicFileFields[] = {
    {FieldKind::Bytes, 0, 1, 0, 1, "1"},
    {FieldKind::String, 1, 13, 1, 13, "2"},      // LenStr[12]
    {FieldKind::String, 14, 13, 14, 41, "3"},    // LenStr[12] -> LenStr[40]
    {FieldKind::String, 27, 13, 55, 41, "4"},    // LenStr[12] -> LenStr[40]
    {FieldKind::String, 40, 61, 96, 61, "5"},    // LenStr[60]
    {FieldKind::String, 101, 61, 157, 61, "6"},  // LenStr[60]
    {FieldKind::Bytes, 162, 1, 218, 1, "7"},
    {FieldKind::Bytes, 163, 1, 219, 1, "8"},
    {FieldKind::Bytes, 164, 1, 220, 1, "9"},
    {FieldKind::Zero, 165, 40, 221, 40, "dropped/new"},
    {FieldKind::Bytes, 205, 2295, 261, 2295, "10"},  // block kept byte for byte
};

inline constexpr Layout kMgicFileLayout{"MGICFILE", kMgicFileOldSize, kMgicFileNewSize,
                                        kMgicFileFields};
static_assert(LayoutIsSound(kMgicFileLayout), "magic filename table does not tile its records");

// ConvertMgicFileRecord(): fills the zero-filled 2556-byte new record at
// `newRec` from the 2500-byte old record at `oldRec`.
void ConvertMgicFileRecord(const uint8_t* oldRec, uint8_t* newRec);

}  // namespace formats
