// Held interrupts on POSIX: the four signals that ask a program to end get a
// handler that only notes them while a file is being changed.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/interrupt.h"
#include "platform/posix/files_posix.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace platform {

namespace {

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_pending = 0;
bool g_holding = false;
struct sigaction g_previous[sizeof kHeldSignals / sizeof kHeldSignals[0]];
bool g_replaced[sizeof kHeldSignals / sizeof kHeldSignals[0]] = {};

void OnHeld(int sig) {
  if (g_pending == 0) g_pending = sig;
}

// DieBy(): ends the process as the signal would have (its default action,
// unblocked), with the shell's status for it should that return; the lock
// file of a directory lock held is removed first.
[[noreturn]] void DieBy(int sig) {
  // A directory lock held goes with the process; its file goes first.
  backend::DropLockFileAtEnd();
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

// Writes the end note, then ends the process as the signal would have.
void OnEnd(int sig) {
  WriteEndNote();
  DieBy(sig);
}

}  // namespace

void HoldInterrupts() {
  if (g_holding) return;
  g_holding = true;
  for (size_t i = 0; i < sizeof kHeldSignals / sizeof kHeldSignals[0]; ++i) {
    g_replaced[i] = false;
    struct sigaction old = {};
    if (sigaction(kHeldSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = OnHeld;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a read or write in progress goes on
    if (sigaction(kHeldSignals[i], &sa, &g_previous[i]) == 0) g_replaced[i] = true;
  }
}

int PendingInterrupt() {
  return g_pending;
}

void ReleaseInterrupts() {
  if (!g_holding) return;
  g_holding = false;
  for (size_t i = 0; i < sizeof kHeldSignals / sizeof kHeldSignals[0]; ++i)
    if (g_replaced[i]) sigaction(kHeldSignals[i], &g_previous[i], nullptr);
}

void EndByInterrupt(int sig, std::string_view line) {
  ReportInterrupt(line);
  DieBy(sig);
}

void InstallEndNoteHandlers() {
  for (const int sig : kHeldSignals) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = OnEnd;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

void NoteInterruptForTest(int sig) {
  if (g_pending == 0) g_pending = sig;
}

}  // namespace platform
