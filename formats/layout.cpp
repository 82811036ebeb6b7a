#include "formats/layout.h"

#include <algorithm>
#include <cstring>

#include "formats/real6.h"

namespace formats {

namespace {

// The counted-string copy: the length byte cut to the new capacity and to
// the bytes the old record still holds behind the length byte; the
// characters copied from directly behind the old length byte.
void CopyString(const Field& f, uint32_t oldRecSize, const uint8_t* oldRec, uint8_t* newRec) {
  const uint8_t* src = oldRec + f.oldOffset;
  const size_t capacity = f.newSize - 1u;
  const size_t available = oldRecSize - f.oldOffset - 1u;
  const size_t n = std::min({static_cast<size_t>(src[0]), capacity, available});
  newRec[f.newOffset] = static_cast<uint8_t>(n);
  if (n) std::memcpy(newRec + f.newOffset + 1, src + 1, n);
}

}  // namespace

void ConvertRecord(const Layout& layout, const uint8_t* oldRec, uint8_t* newRec) {
  for (const Field& f : layout.fields) {
    switch (f.kind) {
      case FieldKind::Bytes:
        std::memcpy(newRec + f.newOffset, oldRec + f.oldOffset, f.newSize);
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
