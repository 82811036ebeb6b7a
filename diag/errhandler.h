// The run-time error handler: the last code that runs before the process
// ends. It sits in the exit-procedure slot of the run-time support, closes
// the log files at every end and, after a fatal run-time error, reports the
// error's text and code address and ends the process with exit code 254.
// It reports the run-time error texts of base/run_errors.def.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime.h"

namespace diag {

// RunErrorText(): the English text of run-time error number n; a number
// missing from the table gives "Unknown runtime error #<n>" (the whole
// number), 0 gives "".
std::string RunErrorText(uint16_t n);

// InstallErrorExitHandler(): start-up step after StartLogModule(): keeps
// the procedure found in the exit-procedure slot as the previous one, puts
// ErrorExitHandler in the slot and makes RunErrorText the run-time
// support's source of error texts.
void InstallErrorExitHandler();

// ErrorExitHandler(): called once by the process-end sequence. With an
// error address recorded: writes an empty line, "<text>, program aborted."
// and "Error address : XXXX:XXXX" (console and standard error), closes the
// log files and ends with 254. Otherwise closes the log files, puts the
// previous exit procedure back and leaves the exit code as it is.
void ErrorExitHandler();

// ReportFatalError(): the handler's report of a fatal run-time error:
// sets the console attribute to 0x07, writes an empty line and the two
// lines through LogWrite (main channel, mask 0, mark "!"). Returns the two
// lines (for the copy on standard error).
std::string ReportFatalError(int exitCode, uint32_t errorAddress);

// FatalErrorText() / ErrorAddressText(): the two report lines, without
// writing them.
std::string FatalErrorText(int exitCode);
std::string ErrorAddressText(uint32_t errorAddress);

}  // namespace diag
