#include "driver/state.h"

namespace driver {

DriverState& State() {
  static DriverState state;
  return state;
}

void ResetState() {
  State() = DriverState{};
}

}  // namespace driver
