// Held interrupts on Windows: a console control handler that, while a file
// is being changed, takes Ctrl-C and Ctrl-Break itself (they are acted on
// once the file is finished or undone) and holds the close, logoff and
// shutdown events until the main thread has ended the process, within the
// time Windows gives a handler.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>

#include "platform/interrupt.h"
#include "platform/system.h"

namespace platform {

namespace {

std::atomic<int> g_pending{0};
std::atomic<bool> g_holding{false};

// The signal numbers the rest of the program knows the events by.
int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    default:
      return SIGTERM;  // close, logoff, shutdown
  }
}

BOOL WINAPI OnControl(DWORD event) {
  if (!g_holding.load()) return FALSE;  // the earlier handlers decide
  int expected = 0;
  g_pending.compare_exchange_strong(expected, SignalOf(event));
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Close, logoff, shutdown: the process ends when this handler returns, so
  // it waits for the main thread, which ends the process itself once the
  // file is finished or undone (Windows allows a few seconds).
  for (int i = 0; i < 500 && g_holding.load(); ++i) ::Sleep(10);
  return FALSE;
}

bool g_installed = false;

}  // namespace

void HoldInterrupts() {
  if (!g_installed) g_installed = ::SetConsoleCtrlHandler(OnControl, TRUE) != 0;
  g_holding.store(true);
}

int PendingInterrupt() {
  return g_pending.load();
}

void ReleaseInterrupts() {
  g_holding.store(false);
}

void EndByInterrupt(int sig, std::string_view line) {
  try {
    StopConsole();
  } catch (...) {
  }
  std::string text(line);
  text += '\n';
  WriteStdErr(text);
  // A positive status that batch files can test: 128 + the signal number,
  // as a POSIX shell reports it (130 for Ctrl-C).
  ::ExitProcess(static_cast<UINT>(128 + sig));
}

void NoteInterruptForTest(int sig) {
  int expected = 0;
  g_pending.compare_exchange_strong(expected, sig);
}

}  // namespace platform
