#include "formats/mgicfile.h"

namespace formats {

void ConvertMgicFileRecord(const uint8_t* oldRec, uint8_t* newRec) {
  ConvertRecord(kMgicFileLayout, oldRec, newRec);
}

}  // namespace formats
