// Standard output for the texts written before the console starts, and the
// process set-up done before anything else.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system.h"

namespace platform {

void InitProcess() {
  ::signal(SIGXFSZ, SIG_IGN);
}

bool WriteStdOut(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
