// Console start and stop for POSIX: chooses the device by what standard
// input and output are.
//
//   stdin      stdout     device
//   terminal   terminal   drawn on the terminal, keys in raw mode
//   pipe/file  terminal   drawn on the terminal, keys from the pipe
//   terminal   pipe/file  transcript on stdout, keys from the terminal in
//                         raw mode (typed without echo, no Enter needed)
//   pipe/file  pipe/file  transcript on stdout, keys from the pipe
//
// A terminal that calls itself "dumb" (TERM=dumb) cannot place the cursor:
// it is given the transcript, as a pipe would be, while its keys are still
// read in raw mode. The size is the terminal's when the screen is drawn,
// else 80 x 25. What is drawn follows the locale's character set (UTF-8,
// or ASCII with the entry's alternate character set) and the entry's
// colours; a transcript is UTF-8 whatever the locale.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "base/run_errors.h"
#include "platform/console.h"
#include "platform/posix/terminal_device.h"
#include "platform/posix/terminfo_keys.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace platform {

namespace {

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// WaitForForeground(): a start in the background (`tolupd &`) must not
// switch the modes of a terminal that the shell in the foreground is using.
// A shell may let its jobs ignore SIGTTOU and SIGTTIN (or a parent leave
// them blocked), and then the switch would succeed behind its back; with
// their default actions back, a harmless mode change stops this process, as
// any background job that wants the terminal is stopped, until it is
// brought to the foreground. (In an orphaned process group the change fails
// at once instead.)
void WaitForForeground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  if (foreground < 0 || foreground == ::getpgrp()) return;
  ::signal(SIGTTOU, SIG_DFL);
  ::signal(SIGTTIN, SIG_DFL);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTTOU);
  sigaddset(&stops, SIGTTIN);
  ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
  struct termios now;
  if (::tcgetattr(fd, &now) == 0) ::tcsetattr(fd, TCSANOW, &now);
}

// TERM names a terminal without cursor addressing.
bool IsDumbTerminal() {
  const auto term = GetEnv("TERM");
  return term && *term == "dumb";
}

CursorDialect DialectFromTerm() {
  const auto term = GetEnv("TERM");
  if (term && term->rfind("linux", 0) == 0) return CursorDialect::LinuxConsole;
  return CursorDialect::Decscusr;
}

// True for a name of the UTF-8 character set ("UTF-8", "utf8").
bool NamesUtf8(std::string_view name) {
  std::string letters;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c)))
      letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return letters == "utf8";
}

}  // namespace

bool LocaleIsUtf8() {
  // The locale of the environment is looked at without being made the
  // process's own.
  if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    const bool utf8 = NamesUtf8(::nl_langinfo_l(CODESET, loc));
    ::freelocale(loc);
    return utf8;
  }
  // A locale that is not installed: its name tells the character set the
  // terminal was set up for ("de_DE.UTF-8@euro").
  std::string name;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const auto value = GetEnv(var);
    if (value && !value->empty()) {
      name = *value;
      break;
    }
  }
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  return NamesUtf8(name.substr(dot + 1, name.find('@', dot) - dot - 1));
}

std::optional<ScreenSize> DrawnScreenSize() {
  if (!IsOpen(STDOUT_FILENO) || !::isatty(STDOUT_FILENO) || IsDumbTerminal()) return std::nullopt;
  ScreenSize size;
  TerminalSize(STDOUT_FILENO, size.Width, size.Height);
  return size;
}

void StartConsole() {
  const bool inOpen = IsOpen(STDIN_FILENO);
  const bool outOpen = IsOpen(STDOUT_FILENO);
  if (!inOpen && !outOpen) RunError(run_error::kFileNotOpen);  // nobody to talk to

  TerminalConfig config;
  config.inFd = inOpen ? STDIN_FILENO : -1;
  config.outFd = outOpen ? STDOUT_FILENO : -1;
  config.guard = true;
  // A terminal whose modes cannot be read is read as a plain byte stream.
  // Its modes are read once this process has the terminal: in the
  // background they may be the shell's line editor's.
  if (inOpen && ::isatty(STDIN_FILENO)) {
    WaitForForeground(STDIN_FILENO);
    config.rawInput = ::tcgetattr(STDIN_FILENO, &config.saved) == 0;
    // Keys typed on the terminal are read by its own entry first.
    if (config.rawInput) config.termKeys = TerminfoKeys(GetEnv("TERM").value_or(""));
  }
  config.draw = outOpen && ::isatty(STDOUT_FILENO) && !IsDumbTerminal();
  if (config.draw) {
    TerminalSize(STDOUT_FILENO, config.width, config.height);
    config.dialect = DialectFromTerm();
    config.glyphs =
        MakeTerminalGlyphs(LocaleIsUtf8(), TerminfoScreenOf(GetEnv("TERM").value_or("")));
  }
  TheConsole().Attach(std::make_unique<TerminalDevice>(config));
}

}  // namespace platform
