// A fuzzer-style sweep: every length byte value 0..255 of every string field
// of every layout, in otherwise random old records held in exactly sized
// heap blocks. Run under AddressSanitizer it shows that no conversion reads
// outside the old record or writes outside the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "formats/catalog.h"
#include "formats/real6.h"
#include "tests/formats/fixture.h"

namespace {

using namespace formats_test;
using formats::FieldKind;

Bytes RandomRecord(size_t size, std::mt19937& rng) {
  Bytes b(size);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Checks every field of a converted record against the kind rules: byte
// fields equal, reals converted, zero stretches zero, strings within their
// capacity, taken from behind the old length byte and zero behind the copy.
void CheckRecord(const formats::RecordFormat& format, const Bytes& old, const Bytes& got) {
  for (const formats::Field& f : format.layout->fields) {
    SCOPED_TRACE(std::string(format.fileName) + " field " + f.name);
    switch (f.kind) {
      case FieldKind::Bytes:
        EXPECT_EQ(Slice(got, f.newOffset, f.newSize), Slice(old, f.oldOffset, f.oldSize));
        break;
      case FieldKind::Real6:
        EXPECT_EQ(Slice(got, f.newOffset, 8),
                  DoubleAt(formats::Real6ToDouble(old.data() + f.oldOffset)));
        break;
      case FieldKind::Zero:
        EXPECT_TRUE(AllZero(got, f.newOffset, f.newSize));
        break;
      case FieldKind::String: {
        const size_t capacity = f.newSize - 1u;
        const size_t n = got[f.newOffset];
        EXPECT_EQ(n, std::min<size_t>(old[f.oldOffset], capacity));
        EXPECT_LE(f.oldOffset + 1u + n, old.size());
        EXPECT_EQ(Slice(got, f.newOffset + 1u, n), Slice(old, f.oldOffset + 1u, n));
        EXPECT_TRUE(AllZero(got, f.newOffset + 1u + n, capacity - n));
        break;
      }
    }
  }
}

TEST(ConversionSweep, EveryLengthByteOfEveryStringField) {
  std::mt19937 rng(2024);
  for (const formats::RecordFormat& format : formats::AllRecordFormats()) {
    for (const formats::Field& f : format.layout->fields) {
      if (f.kind != FieldKind::String) continue;
      for (int len = 0; len <= 255; ++len) {
        Bytes old = RandomRecord(format.oldSize, rng);
        old[f.oldOffset] = static_cast<uint8_t>(len);
        const Bytes got = RunConverter(format.convert, old, format.oldSize, format.newSize);
        CheckRecord(format, old, got);
        if (testing::Test::HasFailure()) {
          ADD_FAILURE() << format.fileName << " field " << f.name << " length " << len;
          return;
        }
      }
    }
  }
}

// Records that are all 0x00 or all 0xFF: the extremes of every field at once.
TEST(ConversionSweep, UniformRecords) {
  for (const formats::RecordFormat& format : formats::AllRecordFormats()) {
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
      const Bytes old(format.oldSize, fill);
      const Bytes got = RunConverter(format.convert, old, format.oldSize, format.newSize);
      CheckRecord(format, old, got);
    }
  }
}

}  // namespace
