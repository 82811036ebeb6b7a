// The process-end sequence of the run-time support: one exit-procedure slot,
// emptied and called at process end until it stays empty; the exit code; the
// error address of a fatal run-time error; and the report of a failure that
// no caller caught (exit code 217).
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace platform {

// SourceLocation: the caller's source position. Clang 14 with the GNU
// standard library lacks std::source_location (it has no builtin for it);
// there a stand-in with the same two members is made from the compiler's
// file and line builtins.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return SourceLocation{file, line};
  }
  constexpr const char* file_name() const { return file; }
  constexpr unsigned line() const { return lineNo; }
  const char* file;
  unsigned lineNo;
};
#endif

using ExitProc = void (*)();

// The slot itself; the handler reads what was there and puts itself in.
ExitProc GetExitProc();
void SetExitProc(ExitProc proc);

// The process-wide exit code and the error address (0 unless the program is
// ending because of a fatal run-time error).
int ExitCode();
void SetExitCode(int code);
uint32_t ErrorAddress();

// Halt(): ends the process with `code`: sets the exit code, then takes the
// procedure out of the slot (leaving it empty) and calls it, until the slot
// stays empty; then gives the console back (StopConsole), flushes standard
// output and error and exits with the exit code. A Halt() from inside an
// exit procedure sets the code and ends that procedure; the sequence goes on
// with the slot (it never recurses).
[[noreturn]] void Halt(int code);

// RunError(): a fatal run-time error raised by the run-time support itself
// (no exception): records an error address and halts with `code`. The
// address is derived from the caller's source position, so it is the same
// in every run: the high 16 bits a hash of the file's base name, the low 16
// bits the line number; never 0.
[[noreturn]] void RunError(int code, SourceLocation where = SourceLocation::current());

// RunProgram(): calls InitProcess() and then `body`; a RunFailure (or any
// other exception) that escapes is the unhandled failure: the console is
// given back, one line (DescribeFailure) goes to standard error, and the
// process ends through Halt(217). IoFailure is reported as "I/O error" with
// its file, std::bad_alloc as run-time error 203, std::out_of_range as 201,
// anything else as 217. A normal return halts with the returned code.
[[noreturn]] void RunProgram(int (*body)(int, char**), int argc, char** argv);

// DescribeFailure(): the line of the report of an unhandled failure,
//   tolupd: <what> <code> (<error text>) on file "<file>": <detail>
// e.g. `tolupd: I/O error 101 (Disk write error) on file "cfg/hatch.tvn"`.
// The text comes from the hook of SetErrorTextSource (left out without one
// or when it is empty); the file and detail parts only when given. The line
// comes quoted (QuoteName): the file and the detail may hold names.
std::string DescribeFailure(int code, const std::string& what, const std::string& file,
                            const std::string& detail = {});

// SetEndNote(): text written to standard error once at the end of the run,
// after the console has been given back, whatever ends it: Halt() (after
// the console is given back), RunProgram() before the report of an
// unhandled failure, EndByInterrupt() before its line, and SIGINT, SIGTERM,
// SIGHUP or SIGQUIT ending the process (InstallEndNoteHandlers). The text
// is swapped in whole, so a signal that arrives meanwhile writes the old
// note or the new one.
void SetEndNote(std::string_view text);
// WriteEndNote(): writes the note unless it has been written already; safe
// inside a signal handler.
void WriteEndNote();

// Hook that returns the run-time error text of a number; set by the error
// handler module at start-up so the report can name the failure.
using ErrorTextFn = std::string (*)(uint16_t);
void SetErrorTextSource(ErrorTextFn fn);

}  // namespace platform
