// Fuzz target: the five record converters and the six-byte real.
//
// Invariant, for any old record of any of the five files: the converter of
// the catalog writes exactly what the generic converter writes from the
// file's table, and in the new record
//   - every Zero stretch is zero;
//   - every Bytes stretch equals its old bytes;
//   - every counted string has a length byte of at most its capacity, equal
//     to min(old length byte, new capacity, old bytes behind the old length
//     byte), holds those old bytes and is zero behind them;
//   - every real is the double with exactly the value of its six old bytes:
//     +0.0 for a zero exponent byte, else (-1)^s * 2^(e - 129) * (1 + F/2^39),
//     which is always finite and normal (e + 894 lies in 895..1149, far from
//     the double's 2047 of infinities and NaNs; exponent 255 gives about
//     1.7e38 and is finite too).
// The first input byte picks the file; the rest is the record, zero-padded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/catalog.h"
#include "formats/layout.h"
#include "formats/real6.h"
#include "fuzz_support.h"

namespace {

double LoadDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  return std::bit_cast<double>(bits);
}

// ExpectedReal(): the value of a Real6 by its definition, computed apart
// from the bit construction of the converter.
double ExpectedReal(const uint8_t* r) {
  if (r[0] == 0) return 0.0;
  uint64_t f = r[5] & 0x7F;
  for (int i = 4; i >= 1; --i) f = f << 8 | r[i];
  const double mant = 1.0 + std::ldexp(static_cast<double>(f), -39);  // exact: 40 bits
  const double v = std::ldexp(mant, r[0] - 129);
  return (r[5] & 0x80) ? -v : v;
}

void CheckReal(const uint8_t* r) {
  const double d = formats::Real6ToDouble(r);
  FUZZ_CHECK(std::isfinite(d));
  FUZZ_CHECK(r[0] == 0 ? std::bit_cast<uint64_t>(d) == 0 : std::isnormal(d));
  FUZZ_CHECK(std::bit_cast<uint64_t>(d) == std::bit_cast<uint64_t>(ExpectedReal(r)));
}

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const auto formats = formats::AllRecordFormats();
  const formats::RecordFormat& fmt = formats[in.Byte() % formats.size()];
  const std::string_view body = in.Rest();

  // Exactly sized buffers, so that AddressSanitizer sees any byte outside.
  std::vector<uint8_t> oldRec(fmt.oldSize, 0);
  std::memcpy(oldRec.data(), body.data(), std::min<size_t>(body.size(), oldRec.size()));
  std::vector<uint8_t> newRec(fmt.newSize, 0);
  std::vector<uint8_t> generic(fmt.newSize, 0);
  fmt.convert(oldRec.data(), newRec.data());
  formats::ConvertRecord(*fmt.layout, oldRec.data(), generic.data());
  FUZZ_CHECK(newRec == generic);

  for (const formats::Field& f : fmt.layout->fields) {
    const uint8_t* o = oldRec.data() + f.oldOffset;
    const uint8_t* n = newRec.data() + f.newOffset;
    switch (f.kind) {
      case formats::FieldKind::Zero:
        FUZZ_CHECK(AllZero(n, f.newSize));
        break;
      case formats::FieldKind::Bytes:
        FUZZ_CHECK(std::memcmp(n, o, f.newSize) == 0);
        break;
      case formats::FieldKind::String: {
        const size_t capacity = f.newSize - 1u;
        const size_t available = fmt.oldSize - f.oldOffset - 1u;
        const size_t len = std::min({static_cast<size_t>(o[0]), capacity, available});
        FUZZ_CHECK(n[0] <= capacity);
        FUZZ_CHECK(n[0] == len);
        FUZZ_CHECK(std::memcmp(n + 1, o + 1, len) == 0);
        FUZZ_CHECK(AllZero(n + 1 + len, capacity - len));
        break;
      }
      case formats::FieldKind::Real6: {
        CheckReal(o);
        const double d = LoadDouble(n);
        FUZZ_CHECK(std::isfinite(d));
        FUZZ_CHECK(std::bit_cast<uint64_t>(d) == formats::Real6ToDoubleBits(o));
        break;
      }
    }
  }

  // The first six bytes of the body as a real of their own, whatever file.
  uint8_t r[6] = {};
  std::memcpy(r, body.data(), std::min<size_t>(body.size(), 6));
  CheckReal(r);
  return 0;
}
