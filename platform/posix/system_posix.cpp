// Environment, child processes, code page and clock on POSIX.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/strutil.h"
#include "platform/system.h"

extern char** environ;

namespace platform {

namespace {

std::optional<DateTime>& FixedClock() {
  static std::optional<DateTime> fixed;
  return fixed;
}

// The code set named by a locale string such as "de_DE.CP850@euro".
std::string CodesetOf(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view cs = locale.substr(dot + 1);
  return std::string(cs.substr(0, cs.find('@')));
}

// Sets SIGINT and SIGQUIT to `action`, keeping the old dispositions.
void SetInterrupts(void (*action)(int), struct sigaction* oldInt, struct sigaction* oldQuit) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = action;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, oldInt);
  ::sigaction(SIGQUIT, &sa, oldQuit);
}

}  // namespace

std::optional<std::string> GetEnv(std::string_view name) {
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
    return std::nullopt;
  // Names of the environment differ by case here (TOLVEN and tolven are
  // two variables): only the exact name counts.
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    if (entry.size() > name.size() && entry[name.size()] == '=' &&
        entry.substr(0, name.size()) == name)
      return std::string(entry.substr(name.size() + 1));
  }
  return std::nullopt;
}

bool NamesIgnoreCase() {
  return false;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv != nullptr; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

std::string ProgramPath() {
  std::vector<char> buf(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= (1u << 16)) return {};
    buf.resize(buf.size() * 2);
  }
}

int RunChild(const std::string& shell) {
  if (shell.empty() || shell.find('\0') != std::string::npos) return -1;
  // A pipe closed on exec tells the parent whether the program started.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  std::string program = shell;
  char* const args[] = {program.data(), nullptr};

  // While the child runs, Ctrl-C and Ctrl-\ belong to it (as with system()).
  struct sigaction oldInt, oldQuit;
  SetInterrupts(SIG_IGN, &oldInt, &oldQuit);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGQUIT, &sa, nullptr);
    ::sigaction(SIGXFSZ, &sa, nullptr);  // ignored by this program, not by its children
    ::sigaction(SIGPIPE, &sa, nullptr);
    ::execvp(program.c_str(), args);
    const int err = errno;
    [[maybe_unused]] const ssize_t w = ::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  bool started = pid > 0;
  if (started) {
    int err = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    if (n > 0) started = false;  // exec failed
  }
  ::close(report[0]);
  int status = 0;
  bool waited = false;
  if (pid > 0) {
    pid_t w;
    do {
      w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    waited = w == pid;
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (!started || !waited) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int AnsiCodePage() {
  // The locale's character set, asked without touching the process locale;
  // when the environment names a locale that is not installed, the code set
  // is read from the name itself (LC_ALL, then LC_CTYPE, then LANG).
  std::string codeset;
  if (const locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    codeset = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
  } else {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = ::getenv(var);
      if (value && *value) {
        codeset = CodesetOf(value);
        break;
      }
    }
  }
  std::string norm;
  for (const char c : codeset)
    if (c != '-' && c != '_') norm += UpperChar(c);
  return norm == "CP850" || norm == "IBM850" ? 850 : 1252;
}

DateTime Now() {
  if (FixedClock()) return *FixedClock();
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  const time_t secs = ts.tv_sec;
  ::localtime_r(&secs, &tm);
  return DateTime{tm.tm_year + 1900,
                  tm.tm_mon + 1,
                  tm.tm_mday,
                  tm.tm_hour,
                  tm.tm_min,
                  tm.tm_sec,
                  static_cast<int>(ts.tv_nsec / 10000000),
                  tm.tm_wday};
}

void SetClockForTest(std::optional<DateTime> fixed) {
  FixedClock() = fixed;
}

}  // namespace platform
