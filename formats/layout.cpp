#include "formats/layout.h"

#include <algorithm>
#include <cstring>

#include "formats/real6.h"

namespace formats {

namespace {

// CopyString(): the counted-string step. The new length byte is the old one
// cut to the new capacity and to the bytes the old record holds behind the
// old length byte; the characters come from directly behind the old length
// byte, and the rest of the new field is zero. All the characters the old
// record can give the field are copied and those behind the length then
// cleared: a copy whose size follows from the table alone is quicker than
// one whose size follows from the length byte of each record.
void CopyString(const Field& f, uint32_t oldRecSize, const uint8_t* oldRec, uint8_t* newRec) {
  const size_t capacity = f.newSize - 1u;
  const size_t avail = std::min<size_t>(capacity, oldRecSize - f.oldOffset - 1u);
  const size_t n = std::min<size_t>(oldRec[f.oldOffset], avail);
  uint8_t* dst = newRec + f.newOffset;
  dst[0] = static_cast<uint8_t>(n);
  std::memcpy(dst + 1, oldRec + f.oldOffset + 1, avail);
  std::memset(dst + 1 + n, 0, capacity - n);
}

}  // namespace

void ConvertField(const Field& f, uint32_t oldRecSize, const uint8_t* oldRec, uint8_t* newRec) {
  switch (f.kind) {
    case FieldKind::Bytes:
      std::memcpy(newRec + f.newOffset, oldRec + f.oldOffset, f.newSize);
      break;
    case FieldKind::String:
      CopyString(f, oldRecSize, oldRec, newRec);
      break;
    case FieldKind::Real6:
      StoreDouble(Real6ToDouble(oldRec + f.oldOffset), newRec + f.newOffset);
      break;
    case FieldKind::Zero:
      break;
  }
}

void ConvertRecord(const Layout& layout, const uint8_t* oldRec, uint8_t* newRec) {
  for (const Field& f : layout.fields) ConvertField(f, layout.oldSize, oldRec, newRec);
}

void ConvertRecords(const Layout& layout, const uint8_t* oldRecs, uint8_t* newRecs, size_t count) {
  for (size_t r = 0; r < count; ++r, oldRecs += layout.oldSize, newRecs += layout.newSize) {
    for (const Field& f : layout.fields)
      if (f.kind == FieldKind::Zero) std::memset(newRecs + f.newOffset, 0, f.newSize);
    ConvertRecord(layout, oldRecs, newRecs);
  }
}

}  // namespace formats
