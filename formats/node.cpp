#include "formats/node.h"

namespace formats {

void ConvertNodeRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kNodeLayout>(oldRec, newRec);
}

}  // namespace formats
