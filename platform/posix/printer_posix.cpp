// The printer device on POSIX: the first parallel printer device present.
#include <sys/stat.h>

#include "platform/system.h"

namespace platform {

namespace {

std::optional<std::string>& TestPath() {
  static std::optional<std::string> path;
  return path;
}

}  // namespace

std::string PrinterDevicePath() {
  if (TestPath()) return *TestPath();
  for (const char* dev : {"/dev/lp0", "/dev/usb/lp0"}) {
    struct stat st;
    // Only a character device counts: a plain file of that name (a printer
    // that was never there) must never be written to.
    if (::stat(dev, &st) == 0 && S_ISCHR(st.st_mode)) return dev;
  }
  return {};
}

void SetPrinterDevicePathForTest(std::optional<std::string> path) {
  TestPath() = std::move(path);
}

}  // namespace platform
