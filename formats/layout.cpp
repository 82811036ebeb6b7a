#include "formats/layout.h"

#include <algorithm>
#include <cstring>

#include "formats/real6.h"

namespace formats {

namespace {

// CopySmall(): memcpy for the short stretches of a record. The compiler
// expands a memcpy of unknown length into a string move whose start-up cost
// is many times that of copying a field of a few bytes; short stretches go
// eight bytes at a time instead, long ones to the library.
inline void CopySmall(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n >= 64) {
    std::memcpy(dst, src, n);
    return;
  }
  for (; n >= 8; n -= 8, dst += 8, src += 8) std::memcpy(dst, src, 8);
  if (n >= 4) {
    std::memcpy(dst, src, 4);
    n -= 4, dst += 4, src += 4;
  }
  if (n >= 2) {
    std::memcpy(dst, src, 2);
    n -= 2, dst += 2, src += 2;
  }
  if (n > 0) *dst = *src;
}

// The counted-string copy: the length byte cut to the new capacity and to
// the bytes the old record still holds behind the length byte; the
// characters copied from directly behind the old length byte.
void CopyString(const Field& f, uint32_t oldRecSize, const uint8_t* oldRec, uint8_t* newRec) {
  const uint8_t* src = oldRec + f.oldOffset;
  const size_t capacity = f.newSize - 1u;
  const size_t available = oldRecSize - f.oldOffset - 1u;
  const size_t n = std::min({static_cast<size_t>(src[0]), capacity, available});
  newRec[f.newOffset] = static_cast<uint8_t>(n);
  CopySmall(newRec + f.newOffset + 1, src + 1, n);
}

}  // namespace

void ConvertRecord(const Layout& layout, const uint8_t* oldRec, uint8_t* newRec) {
  for (const Field& f : layout.fields) {
    switch (f.kind) {
      case FieldKind::Bytes:
        CopySmall(newRec + f.newOffset, oldRec + f.oldOffset, f.newSize);
        break;
      case FieldKind::String:
        CopyString(f, layout.oldSize, oldRec, newRec);
        break;
      case FieldKind::Real6:
        StoreDouble(Real6ToDouble(oldRec + f.oldOffset), newRec + f.newOffset);
        break;
      case FieldKind::Zero:
        break;
    }
  }
}

}  // namespace formats
