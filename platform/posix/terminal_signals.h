// The signal guard: gives the terminal back on every way out. Fatal
// signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and the crash signals
// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restore the operator's modes and
// are raised again with their earlier action; SIGTSTP gives the terminal
// back and stops, SIGCONT takes it again; SIGCONT and SIGWINCH ask for a
// full repaint. One guard per process.
#pragma once

#include "platform/posix/terminal_modes.h"

namespace platform {

// InstallSignalGuard(): installs the handlers for `modes` (which must
// outlive the guard). Signals the process was started with ignored stay
// ignored. Also restores the modes at exit().
void InstallSignalGuard(TerminalModes* modes);
// RemoveSignalGuard(): puts the earlier handlers back.
void RemoveSignalGuard();

// SetChildRunning(): while a child shares the terminal, SIGINT and SIGQUIT
// are the child's business and do not end this process.
void SetChildRunning(bool running);

// TakeRepaintRequest(): true once after a SIGCONT or SIGWINCH.
bool TakeRepaintRequest();

}  // namespace platform
