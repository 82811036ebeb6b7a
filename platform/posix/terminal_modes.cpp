/*
 * Switches a terminal into the program's modes and back, leaving in the reverse order of entering:
 * sequences first, termios last. The sequences are copied into fixed buffers beforehand, so
 * neither direction allocates when run from a signal handler. Both put errno back for the code
 * they interrupted, and the applied flag turns a repeated leave into a no-op.
 */
#include "platform/posix/terminal_modes.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

struct termios MakeRawModes(const struct termios& saved) {
  struct termios t = saved;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  // A read waits for at least one byte and has no timer of its own; KeyReader gets its timeouts
  // from poll.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

void SetModeSequences(TerminalModes& m, std::string_view start, std::string_view restore,
                      std::string_view fresh) {
  // No terminating zero is stored, so the length is the only mark of where a sequence ends.
  m.startLen = std::min(start.size(), sizeof m.start);
  std::memcpy(m.start, start.data(), m.startLen);
  m.restoreLen = std::min(restore.size(), sizeof m.restore);
  std::memcpy(m.restore, restore.data(), m.restoreLen);
  m.freshLen = std::min(fresh.size(), sizeof m.fresh);
  std::memcpy(m.fresh, fresh.data(), m.freshLen);
}

int WriteFully(int fd, const char* data, size_t size, int* error) {
  int calls = 0;
  if (error) *error = 0;
  while (size > 0 && fd >= 0) {
    ++calls;
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p = {fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) {  // a terminal that takes nothing
        if (error) *error = EAGAIN;
        break;
      }
    } else {
      // A write that returns 0 sets no errno, so EIO is reported for it.
      if (error) *error = n < 0 ? errno : EIO;
      break;  // the terminal went away: nothing more to show
    }
  }
  return calls;
}

void EnterModes(TerminalModes& m) {
  const int saved = errno;
  if (m.termFd >= 0) ::tcsetattr(m.termFd, TCSANOW, &m.raw);
  WriteFully(m.outFd, m.start, m.startLen);
  m.applied = 1;
  errno = saved;
}

void LeaveModes(TerminalModes& m) {
  if (!m.applied) return;
  const int saved = errno;
  if (!m.tidy) WriteFully(m.outFd, m.fresh, m.freshLen);
  WriteFully(m.outFd, m.restore, m.restoreLen);
  if (m.termFd >= 0) ::tcsetattr(m.termFd, TCSANOW, &m.saved);
  m.applied = 0;
  errno = saved;
}

}  // namespace platform
