// The printer device on Windows: the first parallel port.
#include "platform/fs_backend.h"

namespace platform::backend {

std::string PrinterDevice() {
  return "LPT1";
}

}  // namespace platform::backend
