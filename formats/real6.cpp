/*
 * Splits a double with frexp and packs exponent, truncated fraction and sign into six bytes.
 */
#include "formats/real6.h"

#include <cmath>
#include <cstring>

namespace formats {

void DoubleToReal6(double value, uint8_t* out) {
  std::memset(out, 0, kReal6Size);
  if (value == 0 || std::isnan(value)) return;
  const uint8_t sign = std::signbit(value) ? 0x80 : 0x00;
  int e = 0;
  const double f = std::isinf(value) ? 1.0 : std::frexp(std::fabs(value), &e);  // |value| = f * 2^e
  const int exponent = e + 128;  // |value| = 2^(exponent - 129) * (2f)
  uint64_t fraction = 0;
  // Infinity skips frexp and leaves e at 0, so the exponent test alone would miss it.
  if (std::isinf(value) || exponent > 255) {
    out[0] = 255;
    fraction = (uint64_t{1} << 39) - 1;
  } else if (exponent < 1) {
    return;
  } else {
    out[0] = static_cast<uint8_t>(exponent);
    // 2f - 1 lies in [0, 1), so the result fits 39 bits; 1.5 gives exponent 129 and fraction 2^38.
    fraction = static_cast<uint64_t>(std::floor((2 * f - 1) * 549755813888.0));  // * 2^39
  }
  for (int i = 1; i <= 4; ++i) out[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
  out[5] = static_cast<uint8_t>((fraction >> 32) & 0x7F) | sign;
}

}  // namespace formats
