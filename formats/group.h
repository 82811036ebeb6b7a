// Group records (grpfile.tvn): old records of 2561 bytes, new records of
// 2565 bytes. A group record is a File Manager area record followed by one
// LenStr[25]; its table is the File Manager area table with fields 18 and 21
// read as six-byte reals (converted to doubles instead of reset) and field 33
// appended.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "formats/farea.h"
#include "formats/layout.h"

namespace formats {

inline constexpr uint32_t kGroupOldSize = 2561;
inline constexpr uint32_t kGroupNewSize = 2565;

namespace detail {
constexpr std::array<Field, std::size(kFAreaFields) + 1> MakeGroupFields() {
  std::array<Field, std::size(kFAreaFields) + 1> out{};
  for (size_t i = 0; i < std::size(kFAreaFields); ++i) {
    out[i] = kFAreaFields[i];
    const std::string_view name = out[i].name;
    if (name == "18" || name == "21") {
      out[i].kind = FieldKind::Real6;
      out[i].newIsDouble = false;
    }
  }
  out.back() = {FieldKind::String, kFAreaOldSize, 26, kFAreaNewSize, 26, "33"};  // LenStr[25]
  return out;
}
}  // namespace detail

inline constexpr std::array<Field, std::size(kFAreaFields) + 1> kGroupFields =
    detail::MakeGroupFields();

inline constexpr Layout kGroupLayout{"GRPFILE", kGroupOldSize, kGroupNewSize, kGroupFields};
static_assert(LayoutIsSound(kGroupLayout), "group table does not tile its records");
static_assert(kGroupFields[17].kind == FieldKind::Real6 &&
                  kGroupFields[20].kind == FieldKind::Real6,
              "group fields 18 and 21 are six-byte reals");

// ConvertGroupRecord(): fills the zero-filled 2565-byte new record at
// `newRec` from the 2561-byte old record at `oldRec`: the File Manager area
// conversion of the first 2535 bytes with fields 18 and 21 converted by
// Real6ToDouble, then the trailing string.
void ConvertGroupRecord(const uint8_t* oldRec, uint8_t* newRec);

}  // namespace formats
