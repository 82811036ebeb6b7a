// The printer device on Windows: the first parallel port.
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
  return "LPT1";
}

void SetPrinterDevicePathForTest(std::optional<std::string> path) {
  TestPath() = std::move(path);
}

}  // namespace platform
