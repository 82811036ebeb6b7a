#include "platform/posix/terminfo_keys.h"

#include <fcntl.h>
#include <unistd.h>

// The terminfo library's header defines many short macros; it comes last.
#include <curses.h>
#include <term.h>

namespace platform {

std::vector<std::pair<std::string, std::string>> TerminfoKeyStrings(const std::string& term) {
  std::vector<std::pair<std::string, std::string>> out;
  if (term.empty()) return out;
  // The entry is read without a terminal (the device is not looked at):
  // any descriptor that is not one serves.
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  TERMINAL* const before = cur_term;
  int error = 0;
  const bool loaded = setupterm(term.c_str(), fd >= 0 ? fd : STDERR_FILENO, &error) == OK;
  if (fd >= 0) ::close(fd);
  if (!loaded) return out;
  TERMINAL* const mine = cur_term;
  for (const KeyCapability& cap : KeyCapabilities()) {
    const char* value = tigetstr(const_cast<char*>(cap.Name.c_str()));
    // 0: the entry lacks it; (char*)-1: not a string capability.
    // terminfo's own marker for "not a string capability".
    const char* const notString =
        reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
    if (value == nullptr || value == notString || *value == '\0') continue;
    out.emplace_back(cap.Name, value);
  }
  set_curterm(before);
  del_curterm(mine);
  return out;
}

std::vector<TermKey> TerminfoKeys(const std::string& term) {
  const auto strings = TerminfoKeyStrings(term);
  return TermKeysFrom([&](const char* name) {
    for (const auto& [cap, value] : strings)
      if (cap == name) return value;
    return std::string();
  });
}

}  // namespace platform
