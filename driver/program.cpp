#include "driver/program.h"

#include <span>
#include <string>
#include <vector>

#include "driver/check.h"
#include "driver/dump.h"
#include "driver/mainseq.h"
#include "driver/startup.h"
#include "driver/undo.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace driver {

namespace {

// UndoCommand(): "--undo [--dry-run] [DIR]", DIR taken as "/FORCE" takes
// it, else $TOLVEN as the interactive mode takes it.
int UndoCommand(std::span<const std::string> args) {
  const bool dryRun = !args.empty() && args[0] == "--dry-run";
  if (dryRun) args = args.subspan(1);
  std::vector<std::string> params{"/FORCE"};
  params.insert(params.end(), args.begin(), args.end());
  const auto dir = args.empty() ? InteractiveConfigDir() : BatchConfigDir(params);
  if (args.size() > 1 || !dir) {
    platform::WriteStdErr("Usage: tolupd --undo [--dry-run] [DIR]\n");
    return 2;
  }
  return RunUndo(*dir, dryRun);
}

}  // namespace

int ProgramBody(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i] ? argv[i] : "");
  // The operator's long options run without the console.
  if (!params.empty() && params[0] == "--check") return RunCheck(std::span(params).subspan(1));
  if (!params.empty() && params[0] == "--dump") return RunDump(std::span(params).subspan(1));
  if (!params.empty() && params[0] == "--undo") return UndoCommand(std::span(params).subspan(1));
  if (const auto text = InformationText(params)) {
    platform::WriteStdOut(*text);
    return 0;
  }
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
