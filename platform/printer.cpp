// The printer device: the backend's answer, unless a test named another.
#include "platform/fs_backend.h"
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
  return backend::PrinterDevice();
}

void SetPrinterDevicePathForTest(std::optional<std::string> path) {
  TestPath() = std::move(path);
}

}  // namespace platform
