#include "driver/program.h"

#include <span>
#include <string>
#include <vector>

#include "driver/check.h"
#include "driver/dump.h"
#include "driver/mainseq.h"
#include "driver/startup.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace driver {

int ProgramBody(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i] ? argv[i] : "");
  // The operator's long options run without the console.
  if (!params.empty() && params[0] == "--check") return RunCheck(std::span(params).subspan(1));
  if (!params.empty() && params[0] == "--dump") return RunDump(std::span(params).subspan(1));
  if (const auto text = InformationText(params)) {
    platform::WriteStdOut(*text);
    return 0;
  }
  return MainSequence(params);
}

void Main(int argc, char** argv) {
  StartUp();
  platform::RunProgram(&ProgramBody, argc, argv);
}

}  // namespace driver
