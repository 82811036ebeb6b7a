// Standard output and standard error for the texts written outside the
// console (the options' output, the exit handler's report, the record of
// the run), and the process set-up done before anything else.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/posix/terminal_modes.h"
#include "platform/system.h"

namespace platform {

void InitProcess() {
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

int g_firstError = 0;  // the first failed write to standard output

}  // namespace

bool WriteStdOut(std::string_view text) {
  int error = 0;
  WriteFully(STDOUT_FILENO, text.data(), text.size(), &error);
  if (error != 0 && g_firstError == 0) g_firstError = error;
  return error == 0;
}

bool WriteStdErr(std::string_view text) {
  int error = 0;
  WriteFully(STDERR_FILENO, text.data(), text.size(), &error);
  return error == 0;
}

bool StdErrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

bool StdErrIsScreen() {
  if (!DrawnScreenSize() || !::isatty(STDERR_FILENO)) return false;
  struct stat out, err;
  return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
         out.st_rdev == err.st_rdev;
}

std::string StdOutFailure() {
  return g_firstError == 0 ? std::string() : std::string(std::strerror(g_firstError));
}

}  // namespace platform
