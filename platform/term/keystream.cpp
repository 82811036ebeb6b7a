/*
 * Both calls loop over the same steps: look for a decoded key, otherwise let Fill() feed decoder_
 * and act on its result, with ended_ remembering the end of input.
 */
#include "platform/term/keystream.h"

#include "base/keys.h"

namespace platform {

bool KeyStream::Read(int& key) {
  for (;;) {
    if (decoder_.HasKey()) {
      key = decoder_.NextKey();
      return true;
    }
    // Tested after the queue, so keys decoded before the end come out ahead of the endless Esc.
    if (ended_) {
      key = keys::kEsc;
      return true;
    }
    switch (Fill(decoder_.TimeoutMs())) {
      case FillResult::Data:
        break;
      case FillResult::Timeout:
        decoder_.TimeoutElapsed();
        break;
      case FillResult::Interrupted:
        return false;
      case FillResult::End:
        decoder_.TimeoutElapsed();  // a lone ESC at the end is Esc
        ended_ = true;
        break;
    }
  }
}

bool KeyStream::Available() {
  while (!decoder_.HasKey() && !ended_) {
    // A zero wait only polls; a half-read sequence gets the decoder's timeout.
    const FillResult f = Fill(decoder_.Pending() ? decoder_.TimeoutMs() : 0);
    if (f == FillResult::Data) continue;
    if (f == FillResult::Interrupted) break;
    if (f == FillResult::End) {
      decoder_.TimeoutElapsed();
      ended_ = true;
      break;
    }
    if (!decoder_.Pending()) break;  // nothing waiting
    decoder_.TimeoutElapsed();
  }
  return decoder_.HasKey();
}

}  // namespace platform
