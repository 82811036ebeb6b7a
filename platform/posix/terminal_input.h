// Key input from a file descriptor (the terminal in raw mode, or a pipe):
// bytes go through the key decoder; a lone ESC is told from a sequence by a
// short wait. When the input ends, every further key is Esc (27).
#pragma once

#include "platform/term/keystream.h"

namespace platform {

// KeyReader: the keys of a file descriptor.
class KeyReader : public KeyStream {
 public:
  explicit KeyReader(int fd) : fd_(fd) {}

 private:
  FillResult Fill(int timeoutMs) override;

  int fd_;
};

// SleepMs(): waits ms milliseconds (through interruptions).
void SleepMs(int ms);

}  // namespace platform
