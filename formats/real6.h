// The six-byte real of the old record formats and its exact conversion to
// an IEEE 754 double. A Real6 is r0 (exponent, bias 129, 0 = zero), r1..r4
// and the low 7 bits of r5 (a 39-bit fraction, r1 least significant) and the
// sign in bit 7 of r5.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace formats {

inline constexpr int kReal6Size = 6;
inline constexpr int kDoubleSize = 8;

// Real6ToDoubleBits(): the bit pattern of the double with exactly the value
// of the six bytes at `r`. A zero exponent byte gives +0.0 whatever the other
// bytes hold; every other Real6 is a finite normal double (exponent field
// r0 + 894, fraction F << 13), so no rounding takes place.
constexpr uint64_t Real6ToDoubleBits(const uint8_t* r) {
  if (r[0] == 0) return 0;
  uint64_t fraction = 0;  // the 39-bit fraction F
  for (int i = 4; i >= 1; --i) fraction = fraction << 8 | r[i];
  fraction |= static_cast<uint64_t>(r[5] & 0x7F) << 32;
  const uint64_t exponent = static_cast<uint64_t>(r[0]) + 894;
  const uint64_t sign = static_cast<uint64_t>(r[5] >> 7);
  return sign << 63 | exponent << 52 | fraction << 13;
}

// Real6ToDouble(): the double with exactly the value of the six bytes at `r`.
constexpr double Real6ToDouble(const uint8_t* r) {
  return std::bit_cast<double>(Real6ToDoubleBits(r));
}

// StoreDouble(): writes the 8 bytes of `value` little-endian at `out`.
inline void StoreDouble(double value, uint8_t* out) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bits, sizeof bits);
  } else {
    for (int i = 0; i < kDoubleSize; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
}

// DoubleToReal6(): the Real6 nearest below `value` in magnitude, written to
// the six bytes at `out` (used by the sample generator). Values that a Real6
// holds exactly (1.5, 100, -2, 0, ...) round-trip through Real6ToDouble.
// Zero, NaN and magnitudes below the smallest Real6 give six zero bytes;
// magnitudes above the largest (and infinities) give the largest Real6 of
// the value's sign.
void DoubleToReal6(double value, uint8_t* out);

}  // namespace formats
