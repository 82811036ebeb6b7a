/*
 * Walks any layout at run time, picking each field's step by its kind.
 */
#include "formats/layout.h"

#include "formats/layout_walk.h"

namespace formats {

void ConvertRecord(const Layout& layout, const uint8_t* oldRec, uint8_t* newRec) {
  for (const Field& f : layout.fields)
    ConvertField(f, layout.oldSize, layout.newSize, oldRec, newRec);
}

}  // namespace formats
