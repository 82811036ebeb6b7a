/*
 * Converts one hatch record with constant offsets: old byte 208 lands at 236.
 */
#include "formats/hatch.h"

#include "formats/layout_walk.h"

namespace formats {

void ConvertHatchRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kHatchLayout>(oldRec, newRec);
}

}  // namespace formats
