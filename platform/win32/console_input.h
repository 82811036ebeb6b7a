// Key input on Windows: from the console (ReadConsoleInputW, through
// TranslateKeyEvent) or, when standard input is not a console, from a byte
// stream (pipe, file, device) through the portable key decoder, exactly as
// on POSIX. Once the input ends, every further key is Esc (27).
#pragma once

#include <windows.h>

#include <deque>

#include "platform/term/keystream.h"

namespace platform::win32 {

// ConsoleKeyReader: key events of a console input handle, and the
// buffer-size events that ask for a repaint.
class ConsoleKeyReader {
 public:
  // What Read() gives for a buffer-size event that came before any key.
  static constexpr int kResized = -1;

  explicit ConsoleKeyReader(HANDLE in) : in_(in) {}
  // Read(): waits for the next key, or kResized when the console's buffer
  // changed its size first (the caller repaints and reads again); Esc once
  // the console can no longer be read.
  int Read();
  // Available(): true when a key can be read without waiting (events that
  // give no key are taken out of the way; a size change is kept for
  // TakeResize()).
  bool Available();
  // TakeResize(): true once after a buffer-size event.
  bool TakeResize();
  // Ended(): the console can no longer be read.
  bool Ended() const { return ended_; }

 private:
  // Takes one input event; false when the console cannot be read.
  bool TakeEvent();

  HANDLE in_;
  std::deque<int> keys_;
  bool resized_ = false;
  bool ended_ = false;
};

// StreamKeyReader: key bytes of a pipe, file or device (a character device
// that is not a console: NUL, a serial port).
class StreamKeyReader : public KeyStream {
 public:
  explicit StreamKeyReader(HANDLE in);
  // Read(): waits for the next key (Esc once the stream has ended).
  int Read() {
    int key = 0;
    while (!KeyStream::Read(key)) {
    }
    return key;
  }

 private:
  FillResult Fill(int timeoutMs) override;
  FillResult ReadSome();
  // Waiting(): for a pipe or a serial port, 1 when bytes wait, 0 when none
  // do, -1 when the other side has gone.
  int Waiting();

  HANDLE in_;
  DWORD type_;
  bool commPort_ = false;  // a serial port: its queue can be looked at
};

}  // namespace platform::win32
