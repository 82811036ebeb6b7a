/*
 * Converts one group record, ending with the string moved from 2535 to 2539.
 */
#include "formats/group.h"

#include "formats/layout_walk.h"

namespace formats {

void ConvertGroupRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kGroupLayout>(oldRec, newRec);
}

}  // namespace formats
