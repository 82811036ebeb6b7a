/*
 * Binds the shared table walk to kNodeLayout at compile time.
 */
#include "formats/node.h"

#include "formats/layout_walk.h"

namespace formats {

void ConvertNodeRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kNodeLayout>(oldRec, newRec);
}

}  // namespace formats
