// Held interrupts on Windows: a console control handler that, while a file
// is being changed, takes Ctrl-C and Ctrl-Break itself (they are acted on
// once the file is finished or undone) and holds the close and shutdown
// events until the main thread has ended the process, within the time
// Windows gives a handler.
//
// Windows ends the process once a handler for close or shutdown returns,
// whatever it returns, and also when the handler takes longer than the
// system allows (some 5 s for a closed window; shutdown has the system's
// own time-out). So the handler returns only when the main thread neither
// changes a file nor is on its way out after one: then the console
// device's own handler gives the console back and the process ends. While
// the main thread is on its way out, it gives the console back itself and
// ends the process with ExitProcess, which also ends this handler's thread.
// The logoff event reaches only processes that outlive a logoff (a
// service, a task run in another session) and comes for any user's logoff:
// taken (TRUE), it ends nothing. A process that loads user32 gets no
// logoff and shutdown events here; this one does not load it.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>

#include "platform/interrupt.h"
#include "platform/system.h"
#include "platform/win32/control_events.h"

namespace platform {

namespace {

std::atomic<int> g_pending{0};
std::atomic<bool> g_holding{false};
// Set once the main thread is bound to end the run for a noted request,
// and once it has started to.
std::atomic<bool> g_ending{false};
std::atomic<bool> g_exiting{false};

// Longer than Windows lets a handler take before it ends the process.
constexpr int kLongestHoldMs = 20000;

// The signal numbers the rest of the program knows the events by.
int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    default:
      return SIGTERM;  // close, shutdown
  }
}

}  // namespace

namespace win32 {

BOOL WINAPI HeldControlHandler(DWORD event) {
  // Any user's logoff is announced (to a service, to other sessions); it
  // does not end this run. The operator's own logoff ends the process
  // without asking, as a power loss would.
  if (event == CTRL_LOGOFF_EVENT) return TRUE;
  const bool stop = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (!g_holding.load()) {
    // The main thread is giving the console back and ending the run: a
    // second Ctrl-C changes nothing, a closing window waits for it.
    if (!g_ending.load()) return FALSE;  // the earlier handlers decide
    if (stop) return g_exiting.load() ? TRUE : FALSE;
  } else {
    int expected = 0;
    g_pending.compare_exchange_strong(expected, SignalOf(event));
    if (stop) return TRUE;
  }
  // Close, shutdown: the process ends when this handler returns, so
  // it waits for the main thread, which ends the process itself once the
  // file is finished or undone.
  for (int waited = 0; waited < kLongestHoldMs && (g_holding.load() || g_ending.load());
       waited += 10)
    ::Sleep(10);
  return FALSE;
}

}  // namespace win32

void HoldInterrupts() {
  // The handler added last is asked first: this one goes before the console
  // device's, which would give the console back at once.
  ::SetConsoleCtrlHandler(win32::HeldControlHandler, FALSE);
  ::SetConsoleCtrlHandler(win32::HeldControlHandler, TRUE);
  g_holding.store(true);
}

int PendingInterrupt() {
  return g_pending.load();
}

void ReleaseInterrupts() {
  // A request noted meanwhile ends the run (EndByInterrupt): a closing
  // window goes on waiting for that.
  if (g_pending.load() != 0) g_ending.store(true);
  g_holding.store(false);
}

void EndByInterrupt(int sig, std::string_view line) {
  g_ending.store(true);
  g_exiting.store(true);
  ReportInterrupt(line);
  // A positive status that batch files can test: 128 + the signal number,
  // as a POSIX shell reports it (130 for Ctrl-C).
  ::ExitProcess(static_cast<UINT>(128 + sig));
}

void InstallEndNoteHandlers() {}

void NoteInterruptForTest(int sig) {
  int expected = 0;
  g_pending.compare_exchange_strong(expected, sig);
}

}  // namespace platform
