// The command line: the original program's parameters ("/FORCE DIR",
// "-SFI", anything else) and the operator's long options, which are read
// strictly: a mistake there is a usage error, never a run of the
// interactive program.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/dump.h"

namespace driver {

enum class Mode {
  Program,  // the original program: interactive or /FORCE batch mode
  Check,    // --check [DIR]
  Convert,  // --convert [DIR]: the conversion without a dialogue
  Dump,     // --dump [--old | --new] FILE
  Undo,     // --undo [--dry-run] [DIR]
  Help,     // --help, -h (and /? on Windows)
  Version,  // --version
  Usage,    // a usage error
};

struct CommandLine {
  Mode Kind = Mode::Program;
  // Check, Convert and Undo: DIR when given; Dump: FILE.
  std::optional<std::string> Operand;
  LayoutChoice Layout = LayoutChoice::BySize;
  bool DryRun = false;
  bool Json = false;  // --json: one JSON object per file on standard output
  // Usage: the lines written on standard error.
  std::string Error;
};

// ParseCommandLine(): what the parameters (params[0] is parameter 1) ask
// for. Parameter 1 that does not start with "--" (or is "--" alone) keeps
// the original meaning: the program, whatever follows. Otherwise every
// parameter is read: "--opt VALUE" or "--opt=VALUE" where an option takes
// a value, "--" ends the options, any other parameter starting with "--" is
// an unknown option; "--help" and "--version" are acted on where they
// stand, as GNU programs do.
CommandLine ParseCommandLine(std::span<const std::string> params);

// UsageError(): the text of a usage error: "tolupd: <what>", the usage of
// the mode when given, and the pointer to --help.
std::string UsageError(std::string_view what, std::string_view usage = {});

// The exit status of a usage error.
inline constexpr int kUsageStatus = 2;

}  // namespace driver
