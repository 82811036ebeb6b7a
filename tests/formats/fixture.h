// Helpers of the record-format tests: byte records built field by field,
// conversions through exactly sized heap blocks (so AddressSanitizer sees
// any read or write outside a record), and a readable comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/layout.h"

namespace formats_test {

using Bytes = std::vector<uint8_t>;

// Puts a counted string at `offset`: the length byte, then the characters.
inline void PutStr(Bytes& rec, size_t offset, std::string_view text) {
  rec.at(offset) = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) rec.at(offset + 1 + i) = static_cast<uint8_t>(text[i]);
}

// Puts raw bytes at `offset`.
inline void PutRaw(Bytes& rec, size_t offset, const Bytes& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) rec.at(offset + i) = bytes[i];
}

inline Bytes Slice(const Bytes& rec, size_t offset, size_t size) {
  return Bytes(rec.begin() + static_cast<long>(offset),
               rec.begin() + static_cast<long>(offset + size));
}

// Runs a converter on `old` (copied into a block of exactly oldSize bytes)
// and returns the new record (a zero-filled block of exactly newSize bytes).
template <typename Converter>
Bytes RunConverter(Converter convert, const Bytes& old, size_t oldSize, size_t newSize) {
  EXPECT_EQ(old.size(), oldSize);
  std::unique_ptr<uint8_t[]> in(new uint8_t[oldSize]);
  std::memcpy(in.get(), old.data(), oldSize);
  std::unique_ptr<uint8_t[]> out(new uint8_t[newSize]());
  convert(in.get(), out.get());
  return Bytes(out.get(), out.get() + newSize);
}

inline Bytes RunLayout(const formats::Layout& layout, const Bytes& old) {
  return RunConverter([&](const uint8_t* o, uint8_t* n) { formats::ConvertRecord(layout, o, n); },
                      old, layout.oldSize, layout.newSize);
}

// Describes where two records differ (empty when equal).
inline std::string Differences(const Bytes& got, const Bytes& want) {
  if (got.size() != want.size())
    return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < got.size() && shown < 8; ++i) {
    if (got[i] != want[i]) {
      out += "offset " + std::to_string(i) + ": got " + std::to_string(got[i]) + ", want " +
             std::to_string(want[i]) + "\n";
      ++shown;
    }
  }
  return out;
}

inline bool AllZero(const Bytes& rec, size_t offset, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (rec.at(offset + i) != 0) return false;
  return true;
}

}  // namespace formats_test

namespace formats_test {

// A recognisable byte pattern for blocks that must be kept byte for byte;
// it includes zeros, 0xEE and every other value.
inline Bytes Pattern(size_t n, uint8_t start) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i * 7);
  return b;
}

// The bytes of a double as stored in the new records.
inline Bytes DoubleAt(double v) {
  Bytes b(8);
  for (int i = 0; i < 8; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    b[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  return b;
}

// One damaged or unusual variant of a good old record: `damage` changes the
// old record, `expect` changes the good new record into what the converter
// must give for it.
struct Variant {
  const char* name;
  void (*damage)(Bytes& old);
  void (*expect)(Bytes& want, const Bytes& old);
};

template <typename Converter, size_t N>
void CheckVariants(Converter convert, const Bytes& goodOld, const Bytes& goodNew,
                   const Variant (&variants)[N]) {
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    Bytes old = goodOld;
    v.damage(old);
    Bytes want = goodNew;
    v.expect(want, old);
    const Bytes got = RunConverter(convert, old, goodOld.size(), goodNew.size());
    EXPECT_EQ(Differences(got, want), "");
  }
}

}  // namespace formats_test
