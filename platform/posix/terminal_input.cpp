/*
 * Waits for a descriptor to become readable, reads one chunk and feeds it to the key decoder,
 * reporting an outcome that keeps a quiet wait apart from the end of input.
 */
#include "platform/posix/terminal_input.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "base/keys.h"

namespace platform {

KeyReader::FillResult KeyReader::Fill(int timeoutMs) {
  if (fd_ < 0) return FillResult::End;
  struct pollfd p = {fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r < 0) return errno == EINTR ? FillResult::Interrupted : FillResult::End;
  if (r == 0) return FillResult::Timeout;
  char buf[256];
  const ssize_t n = ::read(fd_, buf, sizeof buf);
  if (n > 0) {
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    return FillResult::Data;
  }
  if (n < 0 && errno == EINTR) return FillResult::Interrupted;
  // On a non-blocking descriptor the bytes can be gone by the time of the read, so Data may come
  // back with nothing fed.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return FillResult::Data;
  return FillResult::End;  // end of input, hang-up or a read error
}

void SleepMs(int ms) {
  if (ms <= 0) return;
  // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a nanosecond part of a full second.
  struct timespec req = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  struct timespec rem = {};
  while (::nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace platform
