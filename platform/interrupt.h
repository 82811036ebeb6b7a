// Interrupts held while a file is being changed: a request to end the run
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl-C, Ctrl-Break and the
// close, logoff and shutdown events) is noted instead of ending the process
// at once, so the change in progress can be finished or undone first.
#pragma once

#include <string_view>

namespace platform {

// HoldInterrupts(): from now on the requests above are noted (the first
// one counts) and the process goes on. Signals that the process was started
// with ignored (nohup) stay ignored.
void HoldInterrupts();
// PendingInterrupt(): the signal number of the noted request, 0 for none.
int PendingInterrupt();
// ReleaseInterrupts(): the earlier handling comes back. A request noted
// meanwhile stays noted; the caller ends the run with EndByInterrupt().
void ReleaseInterrupts();
// EndByInterrupt(): gives the console back, writes `line` (its control
// bytes quoted, QuoteName) and a line end to standard error, and ends the
// process as the signal itself would have (its usual exit status).
[[noreturn]] void EndByInterrupt(int sig, std::string_view line);
// ReportInterrupt(): the first part of EndByInterrupt(): gives the console
// back and writes `line`, quoted, and a line end to standard error.
void ReportInterrupt(std::string_view line);
// InstallEndNoteHandlers(): SIGINT, SIGTERM, SIGHUP and SIGQUIT, unless
// ignored, write the end note (SetEndNote) before they end the process as
// they would have. Installed before the console, whose signal guard hands
// them on here once the terminal is given back. (On Windows nothing: the
// events that end a run there go through EndByInterrupt or the console's
// own handler.)
void InstallEndNoteHandlers();
// NoteInterruptForTest(): notes a request as its signal would while held.
void NoteInterruptForTest(int sig);

}  // namespace platform
