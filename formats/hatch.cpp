#include "formats/hatch.h"

namespace formats {

void ConvertHatchRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kHatchLayout>(oldRec, newRec);
}

}  // namespace formats
