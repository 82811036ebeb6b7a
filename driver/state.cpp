/*
 * Keeps the run's shared values in one object, built on first use.
 */
#include "driver/state.h"

#include "platform/runtime.h"

namespace driver {

DriverState& State() {
  static DriverState state;
  return state;
}

void ResetState() {
  State() = DriverState{};
  platform::SetEndNote({});
}

}  // namespace driver
