/*
 * Converts one area record with its table unrolled at compile time.
 */
#include "formats/farea.h"

#include "formats/layout_walk.h"

namespace formats {

void ConvertFAreaRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kFAreaLayout>(oldRec, newRec);
}

}  // namespace formats
