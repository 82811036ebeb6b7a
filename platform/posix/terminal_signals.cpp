#include "platform/posix/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr int kMaxSignal = 65;

TerminalModes* volatile g_modes = nullptr;
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_repaint = 0;
struct sigaction g_previous[kMaxSignal];
bool g_installed[kMaxSignal] = {};
bool g_atexit = false;

void Unblock(int sig) {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

void OnFatal(int sig) {
  if ((sig == SIGINT || sig == SIGQUIT) && g_child) return;
  if (TerminalModes* m = g_modes) {
    m->wanted = 0;
    LeaveModes(*m);
  }
  // The earlier action: the default (end, core dump) or a handler that was
  // there before ours (a sanitizer's report).
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  const struct sigaction* back = g_installed[sig] ? &g_previous[sig] : &dfl;
  if (back->sa_handler == SIG_IGN) back = &dfl;
  sigaction(sig, back, nullptr);
  Unblock(sig);
  raise(sig);
  _exit(128 + sig);
}

void InstallOne(int sig, void (*handler)(int), bool keepIgnored);

void OnStop(int) {
  const int saved = errno;
  TerminalModes* m = g_modes;
  const bool wasIn = m != nullptr && m->applied;
  if (wasIn) LeaveModes(*m);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  Unblock(SIGTSTP);
  raise(SIGTSTP);  // stops here until SIGCONT
  InstallOne(SIGTSTP, OnStop, false);
  m = g_modes;
  if (m != nullptr && m->wanted && !m->applied) {
    EnterModes(*m);
    g_repaint = 1;
  }
  errno = saved;
}

void OnContinue(int) {
  // The shell may have changed the terminal while we were stopped (also by
  // a SIGSTOP that we never saw): take it again and repaint.
  TerminalModes* m = g_modes;
  if (m != nullptr && m->wanted) {
    EnterModes(*m);
    g_repaint = 1;
  }
}

void OnResize(int) {
  g_repaint = 1;
}

void InstallOne(int sig, void (*handler)(int), bool keepIgnored) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL ? SA_NODEFER : 0;
  struct sigaction old = {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (keepIgnored && old.sa_handler == SIG_IGN) return;
  if (!g_installed[sig]) g_previous[sig] = old;
  if (sigaction(sig, &sa, nullptr) == 0) g_installed[sig] = true;
}

void RestoreAtExit() {
  if (TerminalModes* m = g_modes) {
    m->wanted = 0;
    LeaveModes(*m);
  }
}

}  // namespace

void InstallSignalGuard(TerminalModes* modes) {
  g_modes = modes;
  // Signals that a background or nohup start ignores stay ignored.
  for (int sig : kFatalSignals)
    InstallOne(sig, OnFatal, sig == SIGINT || sig == SIGQUIT || sig == SIGHUP || sig == SIGTERM);
  InstallOne(SIGTSTP, OnStop, true);
  InstallOne(SIGCONT, OnContinue, false);
  InstallOne(SIGWINCH, OnResize, false);
  // A reader of the output that goes away is a failed write (EPIPE), which
  // ends the run through the run-time support, not a silent death.
  InstallOne(SIGPIPE, SIG_IGN, false);
  if (!g_atexit) {
    g_atexit = true;
    std::atexit(RestoreAtExit);
  }
}

void RemoveSignalGuard() {
  for (int sig = 1; sig < kMaxSignal; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
  g_modes = nullptr;
  g_child = 0;
}

void SetChildRunning(bool running) {
  g_child = running ? 1 : 0;
}

bool TakeRepaintRequest() {
  if (!g_repaint) return false;
  g_repaint = 0;
  return true;
}

}  // namespace platform
