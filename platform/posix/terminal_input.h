// Key input from a file descriptor (the terminal in raw mode, or a pipe):
// bytes go through the key decoder; a lone ESC is told from a sequence by a
// short wait. When the input ends, every further key is Esc (27).
#pragma once

#include "platform/keydecode.h"

namespace platform {

class KeyReader {
 public:
  explicit KeyReader(int fd) : fd_(fd) {}

  // Read(): waits for the next key and stores it in key; at the end of the
  // input (or after a read error) the key is Esc, now and forever. Returns
  // false without a key when a signal interrupted the wait (nothing is lost;
  // call again).
  bool Read(int& key);
  // Available(): true when a key can be read without waiting for the
  // operator (an ESC just typed is first given its short wait). False once
  // the input has ended, so loops that drop waiting keys end.
  bool Available();
  // Ended(): the input has ended.
  bool Ended() const { return ended_; }
  // Forget(): drops half-read sequences and queued keys.
  void Forget() { decoder_.Reset(); }

 private:
  enum class FillResult { Data, Timeout, Interrupted, End };
  FillResult Fill(int timeoutMs);

  int fd_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

// SleepMs(): waits ms milliseconds (through interruptions).
void SleepMs(int ms);

}  // namespace platform
