// Leaving for the command interpreter and coming back to the same screen.
#pragma once

#include <string>

namespace tui {

// ShellProgram(): the interpreter to start: COMSPEC, else SHELL, else /bin/sh.
std::string ShellProgram();

// RunShell(): gives the console to the command interpreter and waits for its
// end. Afterwards the screen, the cursor position and the text attribute are
// as before, the cursor is hidden and the current directory is the one it
// was. A failure to change back to that directory is a run-time failure.
void RunShell();
// RunShellWith(): RunShell with the interpreter `shell` (tests use a
// program that ends at once).
void RunShellWith(const std::string& shell);

}  // namespace tui
