/*
 * Hands each record to the shared table walk, instantiated for kMgicFileLayout.
 */
#include "formats/mgicfile.h"

#include "formats/layout_walk.h"

namespace formats {

void ConvertMgicFileRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kMgicFileLayout>(oldRec, newRec);
}

}  // namespace formats
