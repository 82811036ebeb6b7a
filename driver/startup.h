// The start-up of the shared modules, in one place and in a fixed order.
#pragma once

namespace driver {

// StartUp(): runs once before the main sequence: the process set-up of the
// platform, the log module, the run-time error handler, the auto-adder
// registry with its eleven members, the frame characters and the help hook.
void StartUp();

}  // namespace driver
