// Standard output and standard error for the texts written outside the
// console (the options' output, the exit handler's report, the record of
// the run), and the process set-up done before anything else.
#include <windows.h>

#include <string>

#include "platform/system.h"
#include "platform/win32/standard_write.h"

namespace platform {

// Windows has no file-size signal; what is set up is that a drive that is
// not ready (or a damaged medium) is a failed call rather than a dialog box
// waiting for an operator who may not be there.
void InitProcess() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

namespace {

DWORD g_firstError = 0;

bool Failed(DWORD error) {
  if (g_firstError == 0) g_firstError = error;
  return false;
}

}  // namespace

bool WriteStdOut(std::string_view text) {
  if (win32::WriteStandard(STD_OUTPUT_HANDLE, text)) return true;
  const DWORD error = ::GetLastError();
  return Failed(error != 0 ? error : ERROR_WRITE_FAULT);
}

bool StdErrIsScreen() {
  // A console handle (its mode can be read) is the console the screen is
  // drawn on: a process has one console.
  DWORD mode = 0;
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  return DrawnScreenSize().has_value() && err != nullptr && err != INVALID_HANDLE_VALUE &&
         ::GetConsoleMode(err, &mode) != 0;
}

bool WriteStdErr(std::string_view text) {
  return win32::WriteStandard(STD_ERROR_HANDLE, text);
}

std::string StdOutFailure() {
  if (g_firstError == 0) return std::string();
  std::string text = win32::SystemMessage(g_firstError);
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

bool StdErrIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
