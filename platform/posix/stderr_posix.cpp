// Standard error for the exit handler's report.
#include <unistd.h>

#include <cerrno>

#include "platform/system.h"

namespace platform {

bool WriteStdErr(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      // Interrupted before any byte went out: the same rest is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // Without progress the loop might never end.
    if (n == 0) return false;
    // A short write of 3 of 10 bytes leaves 7 for the next call.
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
