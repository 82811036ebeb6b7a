// The program entry: start-up of the shared modules, the main sequence and
// the end of the run.
#pragma once

namespace driver {

// Main(): the whole program: StartUp(), then the main sequence through the
// run-time support, so that an uncaught failure ends with its report and
// exit code 217. Never returns.
[[noreturn]] void Main(int argc, char** argv);

// ProgramBody(): the main sequence for a C command line: "--check" and
// "--dump" as parameter 1 run the dry run or the record dump, "--help" and
// "--version" print their text on standard output, all without starting
// the console; every other command line runs MainSequence().
int ProgramBody(int argc, char** argv);

}  // namespace driver
