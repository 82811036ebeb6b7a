// Six-byte real to IEEE double: the worked values, the byte rules and the
// exactness of the conversion over every exponent.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "formats/real6.h"
#include "tests/formats/fixture.h"

namespace {

using formats::Real6ToDouble;
using formats::Real6ToDoubleBits;
using Real6 = std::array<uint8_t, 6>;
using Double = std::array<uint8_t, 8>;

std::array<uint8_t, 8> DoubleBytes(double v) {
  std::array<uint8_t, 8> out{};
  formats::StoreDouble(v, out.data());
  return out;
}

struct WorkedValue {
  Real6 real;
  double value;
  Double bytes;  // little-endian, as stored in the new records
};

// The worked values of the conversion, bytes in file order.
constexpr WorkedValue kWorkedValues[] = {
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.0, {0, 0, 0, 0, 0, 0, 0x00, 0x00}},
    {{0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}, 0.0, {0, 0, 0, 0, 0, 0, 0x00, 0x00}},
    {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.5, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
    {{0x81, 0x00, 0x00, 0x00, 0x00, 0x00}, 1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
    {{0x81, 0x00, 0x00, 0x00, 0x00, 0x40}, 1.5, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
    {{0x82, 0x00, 0x00, 0x00, 0x00, 0x80}, -2.0, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
    {{0x84, 0x00, 0x00, 0x00, 0x00, 0x20}, 10.0, {0, 0, 0, 0, 0, 0, 0x24, 0x40}},
    {{0x87, 0x00, 0x00, 0x00, 0x00, 0x48}, 100.0, {0, 0, 0, 0, 0, 0, 0x59, 0x40}},
};

// The conversion is constexpr: the worked values hold at compile time too.
static_assert(Real6ToDouble(kWorkedValues[4].real.data()) == 1.5);
static_assert(Real6ToDouble(kWorkedValues[7].real.data()) == 100.0);
static_assert(Real6ToDoubleBits(kWorkedValues[1].real.data()) == 0);

std::string Hex(const uint8_t* b, size_t n) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kDigits[b[i] >> 4];
    s += kDigits[b[i] & 15];
  }
  return s;
}

TEST(Real6ToDouble, WorkedValues) {
  for (const WorkedValue& w : kWorkedValues) {
    SCOPED_TRACE("Real6 " + Hex(w.real.data(), 6));
    EXPECT_EQ(Real6ToDouble(w.real.data()), w.value);
    EXPECT_EQ(DoubleBytes(Real6ToDouble(w.real.data())), w.bytes);
  }
}

// The byte-by-byte rule of the conversion, written out independently with
// X = r0 + 894; every Real6 with a non-zero exponent must give these bytes.
Double ByteRule(const Real6& r) {
  if (r[0] == 0) return Double{};
  const unsigned x = r[0] + 894u;
  const unsigned r5 = r[5] & 0x7Fu;
  Double d{};
  d[0] = 0;
  d[1] = static_cast<uint8_t>(r[1] << 5);
  d[2] = static_cast<uint8_t>(r[1] >> 3 | r[2] << 5);
  d[3] = static_cast<uint8_t>(r[2] >> 3 | r[3] << 5);
  d[4] = static_cast<uint8_t>(r[3] >> 3 | r[4] << 5);
  d[5] = static_cast<uint8_t>(r[4] >> 3 | r5 << 5);
  d[6] = static_cast<uint8_t>(r5 >> 3 | (x & 0x0F) << 4);
  d[7] = static_cast<uint8_t>(x >> 4 | (r[5] & 0x80u));
  return d;
}

// Every exponent byte with fraction and sign patterns: the bytes follow the
// byte rule and the value is exactly (-1)^S * 2^(E-129) * (1 + F/2^39).
TEST(Real6ToDouble, EveryExponentIsExact) {
  const Real6 fractions[] = {
      {0, 0x00, 0x00, 0x00, 0x00, 0x00}, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
      {0, 0x01, 0x00, 0x00, 0x00, 0x00}, {0, 0x00, 0x00, 0x00, 0x00, 0x40},
      {0, 0x12, 0x34, 0x56, 0x78, 0x1A}, {0, 0xA5, 0x5A, 0xC3, 0x3C, 0x55},
  };
  for (int e = 0; e <= 255; ++e) {
    for (Real6 r : fractions) {
      for (uint8_t sign : {uint8_t{0}, uint8_t{0x80}}) {
        r[0] = static_cast<uint8_t>(e);
        r[5] = static_cast<uint8_t>((r[5] & 0x7F) | sign);
        SCOPED_TRACE("Real6 " + Hex(r.data(), 6));
        const double got = Real6ToDouble(r.data());
        EXPECT_EQ(DoubleBytes(got), ByteRule(r));
        if (e == 0) {
          EXPECT_EQ(got, 0.0);
          EXPECT_FALSE(std::signbit(got)) << "a zero exponent gives +0.0";
          continue;
        }
        uint64_t f = 0;
        for (int i = 4; i >= 1; --i) f = f << 8 | r[i];
        f |= static_cast<uint64_t>(r[5] & 0x7F) << 32;
        const double want = (sign ? -1.0 : 1.0) *
                            std::ldexp(1.0 + std::ldexp(static_cast<double>(f), -39), e - 129);
        EXPECT_EQ(got, want);
        EXPECT_TRUE(std::isnormal(got));
      }
    }
  }
}

TEST(Real6ToDouble, LargestExponentGivesField1149) {
  const Real6 r = {0xFF, 0, 0, 0, 0, 0};
  const uint64_t bits = Real6ToDoubleBits(r.data());
  EXPECT_EQ((bits >> 52) & 0x7FF, 1149u);
  EXPECT_EQ(Real6ToDouble(r.data()), std::ldexp(1.0, 126));
}

// DoubleToReal6 (used by the sample generator) gives back exactly what a
// Real6 can hold, and saturates or flushes what it cannot.
TEST(DoubleToReal6, RoundTripsAndLimits) {
  struct Case {
    double in;
    double back;
  };
  const Case cases[] = {
      {0.0, 0.0},
      {1.5, 1.5},
      {100.0, 100.0},
      {-2.0, -2.0},
      {0.5, 0.5},
      {2.25, 2.25},
      {1024.0, 1024.0},
      {-0.0, 0.0},
      {std::ldexp(1.0, -128), std::ldexp(1.0, -128)},  // the smallest Real6
      {std::ldexp(1.0, -129), 0.0},                    // below it
      {NAN, 0.0},
      {INFINITY, std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},
      {-1e300, -std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},
      {1.0 + std::ldexp(1.0, -39), 1.0 + std::ldexp(1.0, -39)},
      {1.0 + std::ldexp(1.0, -41), 1.0},  // too fine: cut toward zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    uint8_t r[6];
    formats::DoubleToReal6(c.in, r);
    EXPECT_EQ(Real6ToDouble(r), c.back);
  }
  uint8_t r[6];
  formats::DoubleToReal6(100.0, r);
  EXPECT_EQ(Hex(r, 6), "87 00 00 00 00 48");
}

}  // namespace
