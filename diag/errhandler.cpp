#include "diag/errhandler.h"

#include "diag/log.h"
#include "platform/console.h"
#include "platform/iores.h"
#include "platform/strutil.h"
#include "platform/system.h"

namespace diag {

namespace {

struct RunErrorEntry {
  uint16_t number;
  const char* text;
};

// The run-time error texts, by number.
constexpr RunErrorEntry kRunErrors[] = {
    {1, "Invalid DOS functioncode"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {8, "Not enough memory"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No more files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
};

constexpr char kMark = '!';

platform::ExitProc previousExitProc = nullptr;

}  // namespace

std::string RunErrorText(uint16_t n) {
  if (n == 0) return {};
  for (const RunErrorEntry& e : kRunErrors)
    if (e.number == n) return e.text;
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
