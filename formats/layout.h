// Record layouts as data: a layout is a constexpr table of fields, each
// naming how one stretch of the old record becomes one stretch of the new
// record. One generic converter walks any table, and LayoutIsSound() lets
// every table be checked at compile time. The field steps, and the walk of
// a table at compile time that the five files' converters use, are in
// formats/layout_walk.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace formats {

enum class FieldKind : uint8_t {
  // Copied byte for byte; old and new size are equal.
  Bytes,
  // A counted string (length byte, then the characters). The new length is
  // the old length byte cut to the new capacity (new size - 1); that many
  // bytes are copied from behind the old length byte, never past the end of
  // the old record. The new bytes behind them stay zero.
  String,
  // A six-byte real (old size 6) stored as an IEEE 754 double (new size 8).
  Real6,
  // The old bytes are not read and the new bytes stay zero; either size may
  // be 0 (a dropped stretch, an added stretch, or a field reset to zero).
  Zero,
};

struct Field {
  FieldKind kind;
  uint16_t oldOffset;
  uint16_t oldSize;
  uint16_t newOffset;
  uint16_t newSize;
  const char* name;  // the field number(s), for messages and tests
  // Zero fields only: the new bytes are an IEEE 754 double (reset to 0.0 by
  // the conversion), so a record dump reads them as a number.
  bool newIsDouble = false;
};

struct Layout {
  const char* name;
  uint32_t oldSize;
  uint32_t newSize;
  std::span<const Field> fields;
};

// FieldIsSound(): true when the field's sizes fit its kind.
constexpr bool FieldIsSound(const Field& f) {
  if (f.newIsDouble && f.kind != FieldKind::Zero) return false;
  switch (f.kind) {
    case FieldKind::Bytes:
      return f.oldSize == f.newSize && f.oldSize > 0;
    case FieldKind::String:
      return f.oldSize >= 2 && f.oldSize <= 256 && f.newSize >= 2 && f.newSize <= 256;
    case FieldKind::Real6:
      return f.oldSize == 6 && f.newSize == 8;
    case FieldKind::Zero:
      return (f.oldSize > 0 || f.newSize > 0) && (!f.newIsDouble || f.newSize == 8);
  }
  return false;
}

// LayoutIsSound(): true when every field fits its kind and the fields, in
// table order, tile the old record and the new record exactly: each field
// starts where the one before it ends, the first at 0, and the sizes add up
// to the two record sizes. So no old byte is read from outside the old
// record and every new byte is owned by exactly one field.
constexpr bool LayoutIsSound(const Layout& layout) {
  if (layout.fields.empty()) return false;
  uint32_t oldPos = 0;
  uint32_t newPos = 0;
  for (const Field& f : layout.fields) {
    if (!FieldIsSound(f) || f.oldOffset != oldPos || f.newOffset != newPos) return false;
    oldPos += f.oldSize;
    newPos += f.newSize;
  }
  return oldPos == layout.oldSize && newPos == layout.newSize;
}

// ConvertRecord(): builds a new record from an old one by the table, which
// must satisfy LayoutIsSound() (every table of this program is checked at
// compile time). `oldRec` holds layout.oldSize bytes; `newRec` holds layout.newSize bytes
// that are all zero on entry. Only the bytes of Bytes, String and Real6
// fields are written (all the bytes of each such field); whatever the old
// record holds, nothing outside the two records is touched.
void ConvertRecord(const Layout& layout, const uint8_t* oldRec, uint8_t* newRec);

}  // namespace formats
