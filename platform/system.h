// Environment, processes, code page, clock and the terminal's start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of an environment variable. On POSIX the name is matched
// exactly; on Windows without regard to case, as the system does. Empty
// optional when it is not set.
std::optional<std::string> GetEnv(std::string_view name);

// NamesIgnoreCase(): whether the system's own file names and environment
// names ignore case (Windows), or not (POSIX).
bool NamesIgnoreCase();

// ProgramArguments(): the command-line arguments in UTF-8, the program's
// name first. On POSIX they are argv as given. On Windows they come from
// the process's command line in UTF-16, so a name outside the ANSI code
// page arrives whole; argv (which the C run-time made in the ANSI code
// page) is used only when that line cannot be read.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The program's own path in the program's form (backslashes are not
// required; the caller splits at "\", "/" or ":").
std::string ProgramPath();

// Runs a command interpreter (`shell`, with no arguments) as a child that
// shares the console, and waits for its end. Returns its exit status, or -1
// when it could not be started. The caller gives the console back first.
int RunChild(const std::string& shell);

// The system's ANSI code page (850 counts only where the locale's character
// set is CP850 on POSIX).
int AnsiCodePage();

struct DateTime {
  int year, month, day, hour, minute, second, hundredths, weekday;  // weekday 0 = Sunday
};
// The local date and time; tests may fix it with SetClockForTest.
DateTime Now();
void SetClockForTest(std::optional<DateTime> fixed);

// InitProcess(): the process set-up the program relies on, first thing at
// start-up: on POSIX, SIGXFSZ is ignored so that writing past a file-size
// limit is a failed write (an I/O result) rather than the end of the process.
void InitProcess();

// WriteStdOut(): writes text to standard output as it stands (used for the
// usage and version texts, before the console is started). Returns false
// when not every byte could be written.
bool WriteStdOut(std::string_view text);
// StdOutFailure(): the system's text for the error of the first
// WriteStdOut() that failed ("No space left on device", "Bad file
// descriptor"); "" while none has.
std::string StdOutFailure();

// WriteStdErr(): writes text to standard error as it stands (the exit
// handler's copy of a fatal error report, so it stays visible after the
// console is given back). Returns false when not every byte could be
// written. Neither writer quotes: a name goes into a line through
// QuoteName() (base/quote.h) before it comes here.
bool WriteStdErr(std::string_view text);

// StdErrIsTerminal(): standard error is a terminal (a console on Windows),
// where a line may be written over in place.
bool StdErrIsTerminal();

// StdErrIsScreen(): whether standard error goes to the screen that
// StartConsole() draws on (the same terminal or console), where a line
// written to it would break into the drawing; false for a pipe, a file or
// another terminal.
bool StdErrIsScreen();

// ScreenSize: a console's size in columns and rows.
struct ScreenSize {
  int Width = 0;
  int Height = 0;
};
// DrawnScreenSize(): the size of the screen that StartConsole() would draw
// on (each axis at most 255); nothing when it would draw nothing (output to
// a pipe or file, a terminal that cannot place the cursor). Changes
// nothing.
std::optional<ScreenSize> DrawnScreenSize();

// Chooses and installs the console backend for this process: the terminal
// when standard input and output are terminals, the piped forms otherwise.
// A failure to open the console is the fatal run-time error 103.
void StartConsole();
// Gives the console back (safe to call more than once).
void StopConsole();
// StopConsoleAfterFailure(): the same at an abnormal end, before a report
// is written: the report (and the shell's prompt after it) starts on a
// fresh line below what the program drew.
void StopConsoleAfterFailure();

// PrinterDevicePath(): the device that stands for the printer "LPT1": on
// POSIX the first parallel printer device that exists (/dev/lp0, then
// /dev/usb/lp0), on Windows "LPT1". Empty when there is none. Tests may
// name any path instead with SetPrinterDevicePathForTest.
std::string PrinterDevicePath();
void SetPrinterDevicePathForTest(std::optional<std::string> path);

}  // namespace platform
