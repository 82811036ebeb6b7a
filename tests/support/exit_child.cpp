// Child program of the exit-handler tests: sets up the log module and the
// exit handler as the program's start-up does, then ends in the way its
// first argument names. The tests check its exit code and standard error.
#include <cstring>
#include <string>

#include "diag/errhandler.h"
#include "diag/log.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace {

void PreviousExitProc() {
  platform::WriteStdErr("previous exit procedure\n");
}

bool Is(const char* arg, const char* name) {
  return std::strcmp(arg, name) == 0;
}

int Body(int argc, char** argv) {
  const char* how = argc > 1 ? argv[1] : "normal";
  const char* file = argc > 2 ? argv[2] : "";
  if (Is(how, "log-normal") || Is(how, "log-fatal")) {
    diag::LogSettings s;
    s.AreaMgrLogName = file;
    diag::SetLogSettings(s);
    diag::LogWrite(0, 2, '?', "logged before the end");
    if (Is(how, "log-fatal")) platform::RunError(103);
    return 0;
  }
  if (Is(how, "exit5")) platform::Halt(5);
  if (Is(how, "return5")) return 5;
  if (Is(how, "iofail")) {
    platform::FileOpen(file, platform::OpenMode::Read);
    platform::IoCheck();
    return 0;
  }
  if (Is(how, "fatal103")) platform::RunError(103);
  if (Is(how, "fatal-high")) platform::RunError(0x30002);
  if (Is(how, "fatal0")) platform::RunError(0);
  if (Is(how, "fatal226")) platform::RunError(226);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 3 && Is(argv[3], "with-previous")) platform::SetExitProc(&PreviousExitProc);
  diag::StartLogModule();
  diag::InstallErrorExitHandler();
  platform::StartConsole();
  platform::RunProgram(&Body, argc, argv);
}
