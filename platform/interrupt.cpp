// The part of ending a run by an interrupt that is the same on every
// platform: the console given back, then the one line on standard error.
#include "platform/interrupt.h"

#include <string>

#include "base/quote.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace platform {

void ReportInterrupt(std::string_view line) {
  try {
    StopConsole();
  } catch (...) {
  }
  WriteEndNote();
  std::string text = QuoteName(line);
  text += '\n';
  WriteStdErr(text);
}

}  // namespace platform
