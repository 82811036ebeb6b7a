// The program entry: start-up of the shared modules, the main sequence and
// the end of the run.
#pragma once

namespace driver {

// Main(): the whole program; never returns (the process ends through the
// run-time support's end sequence).
int Main(int argc, char** argv);

}  // namespace driver
