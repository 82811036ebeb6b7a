// The printer device on POSIX: the first parallel printer device present.
#include <sys/stat.h>

#include "platform/fs_backend.h"

namespace platform::backend {

std::string PrinterDevice() {
  for (const char* dev : {"/dev/lp0", "/dev/usb/lp0"}) {
    struct stat st;
    // Only a character device counts: a plain file of that name (a printer
    // that was never there) must never be written to.
    if (::stat(dev, &st) == 0 && S_ISCHR(st.st_mode)) return dev;
  }
  return {};
}

}  // namespace platform::backend
