// The process-end sequence of the run-time support: one exit-procedure slot,
// emptied and called at process end until it stays empty; the exit code; the
// error address of a fatal run-time error; and the report of a failure that
// no caller caught (exit code 217).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using ExitProc = void (*)();

// The slot itself; the handler reads what was there and puts itself in.
ExitProc GetExitProc();
void SetExitProc(ExitProc proc);

// The process-wide exit code and the error address (0 unless the program is
// ending because of a fatal run-time error).
int ExitCode();
void SetExitCode(int code);
uint32_t ErrorAddress();

// Halt(): ends the process with `code`: runs the exit procedures, gives the
// console back and exits. A Halt() from inside an exit procedure sets the
// code and returns to the sequence, which goes on with the slot.
[[noreturn]] void Halt(int code);

// RunError(): a fatal run-time error raised by the run-time support itself
// (no exception): records an error address and halts with `code`.
[[noreturn]] void RunError(int code);

// RunProgram(): calls `body`; a RunFailure (or any other exception) that
// escapes is the unhandled failure: the console is given back, a one-line
// report goes to standard error, and the process ends with 217. A normal
// return halts with the returned code.
[[noreturn]] void RunProgram(int (*body)(int, char**), int argc, char** argv);

// The text of the report of an unhandled failure (for tests).
std::string DescribeFailure(int code, const std::string& what, const std::string& file);

// Hook that returns the run-time error text of a number; set by the error
// handler module at start-up so the report can name the failure.
using ErrorTextFn = std::string (*)(uint16_t);
void SetErrorTextSource(ErrorTextFn fn);

}  // namespace platform
