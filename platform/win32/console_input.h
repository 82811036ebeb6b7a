// Key input on Windows: from the console (ReadConsoleInputW, through
// TranslateKeyEvent) or, when standard input is not a console, from a byte
// stream (pipe, file, device) through the portable key decoder, exactly as
// on POSIX. Once the input ends, every further key is Esc (27).
#pragma once

#include <windows.h>

#include <deque>

#include "platform/keydecode.h"

namespace platform::win32 {

// ConsoleKeyReader: key events of a console input handle.
class ConsoleKeyReader {
 public:
  explicit ConsoleKeyReader(HANDLE in) : in_(in) {}
  // Read(): waits for the next key; Esc once the console can no longer be
  // read.
  int Read();
  // Available(): true when a key can be read without waiting (events that
  // give no key are taken out of the way).
  bool Available();
  // Ended(): the console can no longer be read.
  bool Ended() const { return ended_; }

 private:
  // Takes one input event; false when the console cannot be read.
  bool TakeEvent();

  HANDLE in_;
  std::deque<int> keys_;
  bool ended_ = false;
};

// StreamKeyReader: key bytes of a pipe, file or device.
class StreamKeyReader {
 public:
  explicit StreamKeyReader(HANDLE in);
  int Read();
  // Available(): true when a key can be read without waiting; false once
  // the input has ended, so loops that drop waiting keys end.
  bool Available();
  // Ended(): the stream has ended (its queued keys may still be read).
  bool Ended() const { return ended_; }

 private:
  enum class FillResult { Data, Timeout, End };
  // Fill(): waits up to timeoutMs (-1: as long as it takes) for bytes and
  // feeds them to the decoder.
  FillResult Fill(int timeoutMs);
  FillResult ReadSome();

  HANDLE in_;
  DWORD type_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace platform::win32
