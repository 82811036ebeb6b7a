// Standard output for the texts written before the console starts, and the
// process set-up done before anything else.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/system.h"

namespace platform {

void InitProcess() {
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

int g_firstError = 0;

bool Failed(int error) {
  if (g_firstError == 0) g_firstError = error;
  return false;
}

}  // namespace

bool WriteStdOut(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(errno);
    }
    if (n == 0) return Failed(EIO);
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string StdOutFailure() {
  return g_firstError == 0 ? std::string() : std::string(std::strerror(g_firstError));
}

}  // namespace platform
