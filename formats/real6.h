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
// Written as one expression and a mask, so that the compiler reads the
// fraction in one load and the zero case costs no branch.
constexpr uint64_t Real6ToDoubleBits(const uint8_t* r) {
  const uint64_t fraction = static_cast<uint64_t>(r[5] & 0x7F) << 32 |  // the 39-bit fraction F
                            static_cast<uint64_t>(r[4]) << 24 | static_cast<uint64_t>(r[3]) << 16 |
                            static_cast<uint64_t>(r[2]) << 8 | static_cast<uint64_t>(r[1]);
  const uint64_t exponent = static_cast<uint64_t>(r[0]) + 894;
  const uint64_t sign = static_cast<uint64_t>(r[5] >> 7);
  const uint64_t bits = sign << 63 | exponent << 52 | fraction << 13;
  return bits & (0 - static_cast<uint64_t>(r[0] != 0));  // all bits, or none for r0 = 0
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
