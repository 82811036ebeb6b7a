// The terminal's modes while the program runs and the way back to the
// operator's modes. Kept as plain data so the signal handlers can use it:
// EnterModes and LeaveModes only call write() and tcsetattr().
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace platform {

struct TerminalModes {
  int termFd = -1;  // terminal whose termios are switched; -1 none
  struct termios saved {};
  struct termios raw {};
  int outFd = -1;  // where the mode sequences go; -1 none
  char start[32] = {};
  size_t startLen = 0;
  char restore[64] = {};
  size_t restoreLen = 0;
  // Written before `restore` unless `tidy` is set: puts the cursor on a
  // fresh line below everything drawn, so that what follows an abnormal
  // end (a failure report, a signal, the shell's prompt) starts there.
  char fresh[32] = {};
  size_t freshLen = 0;
  volatile sig_atomic_t tidy = 0;     // the program placed the cursor for what follows
  volatile sig_atomic_t wanted = 0;   // program modes should be on
  volatile sig_atomic_t applied = 0;  // program modes are on
};

// MakeRawModes(): the program's input modes from the operator's: no echo,
// no canonical mode, IXON, IEXTEN and the CR/NL translations off, 8-bit
// input, one byte at a time; ISIG stays on (Ctrl-C, Ctrl-Z, Ctrl-\ signal).
struct termios MakeRawModes(const struct termios& saved);

// SetModeSequences(): the escape sequences written on entering and leaving,
// and the one that opens a fresh line after an abnormal end (cut to the
// buffers' sizes).
void SetModeSequences(TerminalModes& m, std::string_view start, std::string_view restore,
                      std::string_view fresh = {});

// EnterModes(): raw termios and the start sequence; marks them applied.
// Safe in a signal handler.
void EnterModes(TerminalModes& m);
// LeaveModes(): when applied: the fresh-line sequence (unless tidy), the
// restore sequence and the saved termios. Safe in a signal handler.
void LeaveModes(TerminalModes& m);

// WriteFully(): writes every byte to fd, retrying after interruptions and
// waiting while a non-blocking fd is full; stops at another error. Returns
// the number of write() calls made; `error` (when given) gets the errno of
// the write that stopped it, 0 when every byte went out. Safe in a signal
// handler.
int WriteFully(int fd, const char* data, size_t size, int* error = nullptr);

}  // namespace platform
