// Fuzz target: the key decoder.
//
// Invariant, for any byte stream cut into any pieces with timeouts between
// some of them:
//   - every key is a valid key event: an ordinary key 1..255, or kExtended
//     with a scan code 1..255;
//   - every byte is consumed: after the final timeout nothing is pending
//     and TimeoutMs() is -1; a byte never yields more than one key, so the
//     keys number at most the bytes plus the timeouts;
//   - without timeouts, the cut does not matter: feeding the pieces one by
//     one gives the keys that DecodeKeys() gives for the whole stream.
// Input: a control byte per piece (low 4 bits the piece length, bit 4 a
// timeout after it, bit 5 feed the piece byte by byte), then the piece.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/keydecode.h"
#include "platform/keys.h"

namespace {

bool ValidKey(int k) {
  if (keys::IsExtended(k)) return (k & ~keys::kExtended) >= 1 && (k & ~keys::kExtended) <= 255;
  return k >= 1 && k <= 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  platform::KeyDecoder timed;    // with the timeouts the input asks for
  platform::KeyDecoder untimed;  // the same pieces, no timeouts
  std::string all;
  std::vector<int> timedKeys, untimedKeys;
  size_t timeouts = 0;
  auto drain = [](platform::KeyDecoder& d, std::vector<int>& out) {
    while (d.HasKey()) out.push_back(d.NextKey());
  };

  while (!in.Empty()) {
    const uint8_t control = in.Byte();
    const std::string_view piece = in.Bytes(control & 0x0F);
    all += piece;
    if (control & 0x20) {
      for (char c : piece) {
        timed.Feed(static_cast<uint8_t>(c));
        untimed.Feed(static_cast<uint8_t>(c));
      }
    } else {
      timed.Feed(piece);
      untimed.Feed(piece);
    }
    FUZZ_CHECK(timed.Pending() == (timed.TimeoutMs() >= 0));
    if (control & 0x10) {
      timed.TimeoutElapsed();
      ++timeouts;
      FUZZ_CHECK(!timed.Pending());
    }
    drain(timed, timedKeys);
    drain(untimed, untimedKeys);
  }
  timed.TimeoutElapsed();
  untimed.TimeoutElapsed();
  ++timeouts;
  drain(timed, timedKeys);
  drain(untimed, untimedKeys);

  for (const platform::KeyDecoder* d : {&timed, &untimed}) {
    FUZZ_CHECK(!d->Pending());
    FUZZ_CHECK(d->TimeoutMs() == -1);
    FUZZ_CHECK(!d->HasKey());
  }
  for (int k : timedKeys) FUZZ_CHECK(ValidKey(k));
  FUZZ_CHECK(timedKeys.size() <= all.size() + timeouts);
  FUZZ_CHECK(untimedKeys == platform::DecodeKeys(all, true));
  for (int k : untimedKeys) FUZZ_CHECK(ValidKey(k));
  return 0;
}
