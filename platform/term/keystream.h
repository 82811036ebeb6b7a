// Keys from a byte stream (a terminal in raw mode, a pipe, a file): the
// bytes go through the key decoder and a lone ESC is told from a sequence
// by a short wait. When the stream ends, every further key is Esc (27).
// Each backend supplies only Fill(), the wait for more bytes.
#pragma once

#include <utility>
#include <vector>

#include "platform/term/keydecode.h"

namespace platform {

class KeyStream {
 public:
  virtual ~KeyStream() = default;

  // Read(): waits for the next key and stores it in key; at the end of the
  // input (or after a read error) the key is Esc, now and forever. Returns
  // false without a key when a signal interrupted the wait (nothing is lost;
  // call again).
  bool Read(int& key);
  // Available(): true when a key can be read without waiting for the
  // operator (an ESC just typed is first given its short wait). False once
  // the input has ended, so loops that drop waiting keys end.
  bool Available();
  // Ended(): the input has ended (its queued keys may still be read).
  bool Ended() const { return ended_; }
  // SetTerminalKeys(): the terminal's own key sequences (KeyDecoder).
  void SetTerminalKeys(std::vector<TermKey> table) { decoder_.SetTerminalKeys(std::move(table)); }
  // Forget(): drops half-read sequences and queued keys.
  void Forget() { decoder_.Reset(); }

 protected:
  enum class FillResult { Data, Timeout, Interrupted, End };
  // Fill(): waits up to timeoutMs (-1: as long as it takes) for bytes and
  // feeds them to decoder_.
  virtual FillResult Fill(int timeoutMs) = 0;

  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace platform
