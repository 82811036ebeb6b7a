#include "formats/mgicfile.h"

namespace formats {

void ConvertMgicFileRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecordOf<kMgicFileLayout>(oldRec, newRec);
}

}  // namespace formats
