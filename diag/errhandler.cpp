#include "diag/errhandler.h"

#include "base/run_errors.h"
#include "base/strutil.h"
#include "diag/log.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "platform/system.h"

namespace diag {

namespace {

constexpr char kMark = '!';

platform::ExitProc previousExitProc = nullptr;

}  // namespace

std::string RunErrorText(uint16_t n) {
  if (n == 0) return {};
  for (const platform::RunErrorEntry& e : platform::kRunErrors)
    if (e.number == n) return std::string(e.text);
  return "Unknown runtime error #" + std::to_string(n);
}

void InstallErrorExitHandler() {
  const platform::ExitProc current = platform::GetExitProc();
  // Installing twice must not make the handler its own predecessor.
  if (current != &ErrorExitHandler) previousExitProc = current;
  platform::SetExitProc(&ErrorExitHandler);
  platform::SetErrorTextSource(&RunErrorText);
}

std::string FatalErrorText(int exitCode) {
  return RunErrorText(static_cast<uint16_t>(exitCode & 0xFFFF)) + ", program aborted.";
}

std::string ErrorAddressText(uint32_t errorAddress) {
  return "Error address : " + platform::HexWord(static_cast<uint16_t>(errorAddress >> 16)) + ":" +
         platform::HexWord(static_cast<uint16_t>(errorAddress & 0xFFFF));
}

std::string ReportFatalError(int exitCode, uint32_t errorAddress) {
  const std::string text = FatalErrorText(exitCode);
  const std::string address = ErrorAddressText(errorAddress);
  platform::Console& con = platform::TheConsole();
  con.SetTextAttr(0x07);
  con.WriteLn();
  LogWrite(0, kMainChannel, kMark, text);
  LogWrite(0, kMainChannel, kMark, address);
  return "\n" + text + "\n" + address + "\n";
}

void ErrorExitHandler() {
  const uint32_t errorAddress = platform::ErrorAddress();
  std::string report;
  if (errorAddress != 0) {
    // The report must not be lost to a failing log write: the process is
    // ending whatever happens here.
    try {
      report = ReportFatalError(platform::ExitCode(), errorAddress);
    } catch (const platform::RunFailure&) {
      report = "\n" + FatalErrorText(platform::ExitCode()) + "\n" + ErrorAddressText(errorAddress) +
               "\n";
    }
  }
  CloseLogFiles();
  if (errorAddress != 0) {
    // The console lines stay on the screen; the copy on standard error
    // stays visible after the terminal is given back.
    platform::StopConsoleAfterFailure();
    platform::WriteStdErr(report);
    platform::Halt(254);
  }
  platform::SetExitProc(previousExitProc);
}

}  // namespace diag
