// The program entry: start-up of the shared modules, the main sequence and
// the end of the run.
#pragma once

namespace driver {

// Main(): the whole program: StartUp(), then the main sequence through the
// run-time support, so that an uncaught failure ends with its report and
// exit code 217. Never returns.
[[noreturn]] void Main(int argc, char** argv);

// ProgramBody(): the main sequence for a C command line: the operator's
// options (ParseCommandLine) run the dry run, the record dump or the undo,
// or print the help or the version, all without starting the console (a
// failed write of standard output is reported, status 1; a usage error has
// status 2); every other command line runs MainSequence(), whose record of
// the run is written on standard error at its end.
int ProgramBody(int argc, char** argv);

}  // namespace driver
