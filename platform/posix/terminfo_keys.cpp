#include "platform/posix/terminfo_keys.h"

#include <fcntl.h>
#include <unistd.h>

// The terminfo library's header defines many short macros; it comes last.
#include <curses.h>
#include <term.h>

namespace platform {

namespace {

// WithEntry(): runs read() while the entry `term` is the library's current
// one, then puts the earlier one back; false when there is no such entry.
template <typename Read>
bool WithEntry(const std::string& term, Read read) {
  if (term.empty()) return false;
  // The entry is read without a terminal (the device is not looked at):
  // any descriptor that is not one serves.
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  TERMINAL* const before = cur_term;
  int error = 0;
  const bool loaded = setupterm(term.c_str(), fd >= 0 ? fd : STDERR_FILENO, &error) == OK;
  if (fd >= 0) ::close(fd);
  if (!loaded) return false;
  TERMINAL* const mine = cur_term;
  read();
  set_curterm(before);
  del_curterm(mine);
  return true;
}

// The string capability `name` of the current entry; empty when it lacks it.
std::string StringCapability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  // 0: the entry lacks it; (char*)-1: terminfo's own marker for "not a
  // string capability".
  const char* const notString =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (value == nullptr || value == notString) return {};
  return value;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TerminfoKeyStrings(const std::string& term) {
  std::vector<std::pair<std::string, std::string>> out;
  WithEntry(term, [&] {
    for (const KeyCapability& cap : KeyCapabilities()) {
      std::string value = StringCapability(cap.Name.c_str());
      if (!value.empty()) out.emplace_back(cap.Name, std::move(value));
    }
  });
  return out;
}

TerminfoScreen TerminfoScreenOf(const std::string& term) {
  TerminfoScreen screen;
  screen.Loaded = WithEntry(term, [&] {
    screen.Acsc = StringCapability("acsc");
    screen.Smacs = StringCapability("smacs");
    screen.Rmacs = StringCapability("rmacs");
    screen.Enacs = StringCapability("enacs");
    // -1 absent, -2 not a number capability: both mean none.
    const int colors = tigetnum(const_cast<char*>("colors"));
    screen.Colors = colors >= 0 ? colors : -1;
  });
  return screen;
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
