#include "driver/program.h"

#include <span>
#include <string>
#include <vector>

#include "base/quote.h"
#include "driver/check.h"
#include "driver/dump.h"
#include "driver/mainseq.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "driver/state.h"
#include "driver/unattended.h"
#include "driver/undo.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/io_result.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace driver {

namespace {

// OperatorDir(): the directory --check, --convert and --undo work on: DIR as /FORCE
// takes it, else $TOLVEN as the interactive mode takes it. It must be a
// directory that exists (an empty one is the current directory); else
// `error` says why and nothing is returned.
std::optional<std::string> OperatorDir(const std::optional<std::string>& operand,
                                       std::string& error) {
  const std::vector<std::string> params{"/FORCE", operand.value_or("")};
  auto dir = operand ? BatchConfigDir(params) : InteractiveConfigDir();
  const std::string from = operand ? "" : " (from TOLVEN)";
  if (!dir) {
    error = DirTooLongText(!operand);
    return std::nullopt;
  }
  if (dir->empty()) return dir;
  platform::DropIoResult();
  const uint8_t attributes = platform::GetFileAttr(*dir);
  const int result = platform::IoResult();
  if (result != 0)
    error = *dir + from + ": no such directory";
  else if ((attributes & platform::attr::kDirectory) == 0)
    error = *dir + from + ": not a directory";
  else
    return dir;
  return std::nullopt;
}

// Finished(): the status of an option that writes on standard output: a
// write that failed is reported with the system's reason, and ends with 1.
int Finished(int status) {
  const std::string why = platform::StdOutFailure();
  if (why.empty()) return status;
  platform::WriteStdErr("tolupd: write error: " + why + "\n");
  return 1;
}

// RunOnDirectory(): --check, --convert or --undo on the directory the
// command line names.
int RunOnDirectory(const CommandLine& line) {
  std::string error;
  const auto dir = OperatorDir(line.Operand, error);
  if (!dir) {
    platform::WriteStdErr("tolupd: " + platform::QuoteName(error) + "\n");
    return kUsageStatus;
  }
  switch (line.Kind) {
    case Mode::Check:
      return RunCheck(*dir, line.Json);
    case Mode::Convert:
      return RunConvert(*dir, line.Json);
    default:
      return RunUndo(*dir, line.DryRun, line.Json);
  }
}

}  // namespace

int ProgramBody(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i] ? argv[i] : "");
  const CommandLine line = ParseCommandLine(params);
  // The operator's long options run without the console.
  switch (line.Kind) {
    case Mode::Usage:
      platform::WriteStdErr(line.Error);
      return kUsageStatus;
    case Mode::Help:
    case Mode::Version:
      platform::WriteStdOut(line.Kind == Mode::Help ? UsageText() : VersionText());
      return Finished(0);
    case Mode::Check:
    case Mode::Convert:
    case Mode::Undo:
      return Finished(RunOnDirectory(line));
    case Mode::Dump:
      return Finished(RunDump(*line.Operand, line.Layout));
    case Mode::Program:
      break;
  }
  // The record of the run goes to standard error at every end, also at one
  // by a signal: its handlers go in before the console's.
  platform::InstallEndNoteHandlers();
  return MainSequence(params);
}

void Main(int argc, char** argv) {
  StartUp();
  // The arguments in UTF-8 (on Windows read from the UTF-16 command line),
  // kept for the whole run behind a C argument vector.
  static std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  static std::vector<char*> pointers;
  pointers.reserve(args.size() + 1);
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  platform::RunProgram(&ProgramBody, static_cast<int>(args.size()), pointers.data());
}

}  // namespace driver
