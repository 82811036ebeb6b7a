// The test tables of the compile-time walk: one counted string of every new
// capacity from 1 to 40, widened, kept and narrowed, in each of six places
// in its records; a model of the counted-string copy; and the check of both
// walks against the model. Each place's tables are built in the test file
// that checks them, so the many small converters compile in parallel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formats/layout_walk.h"
#include "tests/formats/fixture.h"

namespace walk_test {

using namespace formats_test;
using formats::Field;
using formats::FieldKind;
using formats::Layout;

// Where the string sits in the old and in the new record of a test table.
enum class Place : uint8_t {
  Middle,   // 3 copied bytes before it, 3 zero bytes behind it, in both records
  Last,     // the last field of both records, 2 copied bytes before it
  First,    // the first field of both records, 2 zero bytes behind it
  Alone,    // the only field: the records are the string
  ToFront,  // last in the old record (20 dropped bytes before it), first in the new
  ToBack,   // first in the old record, last in the new (20 added bytes before it)
};

constexpr const char* PlaceName(Place p) {
  switch (p) {
    case Place::Middle:
      return "middle";
    case Place::Last:
      return "last";
    case Place::First:
      return "first";
    case Place::Alone:
      return "alone";
    case Place::ToFront:
      return "to front";
    case Place::ToBack:
      return "to back";
  }
  return "?";
}

// A table of up to three fields with one string of old capacity `oc` and new
// capacity `nc`, placed as `place` says. Its neighbours are mostly Zero
// fields, which no step writes, so a stray write of the string step shows.
struct Table {
  std::array<Field, 3> fields{};
  size_t count = 0;
  size_t string = 0;  // the index of the string field
  uint16_t oldSize = 0;
  uint16_t newSize = 0;
};

constexpr Table MakeTable(Place place, uint16_t oc, uint16_t nc) {
  Table t;
  const uint16_t os = oc + 1;
  const uint16_t ns = nc + 1;
  auto add = [&t](Field f) {
    t.fields[t.count++] = f;
    t.oldSize = static_cast<uint16_t>(t.oldSize + f.oldSize);
    t.newSize = static_cast<uint16_t>(t.newSize + f.newSize);
  };
  auto str = [&]() {
    t.string = t.count;
    add({FieldKind::String, t.oldSize, os, t.newSize, ns, "string"});
  };
  auto bytes = [&](uint16_t n, const char* name) {
    add({FieldKind::Bytes, t.oldSize, n, t.newSize, n, name});
  };
  auto zero = [&](uint16_t n, const char* name) {
    add({FieldKind::Zero, t.oldSize, n, t.newSize, n, name});
  };
  switch (place) {
    case Place::Middle:
      bytes(3, "before");
      str();
      zero(3, "behind");
      break;
    case Place::Last:
      bytes(2, "before");
      str();
      break;
    case Place::First:
      str();
      zero(2, "behind");
      break;
    case Place::Alone:
      str();
      break;
    case Place::ToFront:
      add({FieldKind::Zero, 0, 20, 0, 0, "dropped"});
      str();
      add({FieldKind::Zero, t.oldSize, 0, t.newSize, 20, "added"});
      break;
    case Place::ToBack:
      add({FieldKind::Zero, 0, 0, 0, 20, "added"});
      str();
      add({FieldKind::Zero, t.oldSize, 20, t.newSize, 0, "dropped"});
      break;
  }
  return t;
}

template <Place P, uint16_t OC, uint16_t NC>
struct TestTable {
  static constexpr Table kTable = MakeTable(P, OC, NC);
  static constexpr Layout kLayout{"test", kTable.oldSize, kTable.newSize,
                                  std::span<const Field>(kTable.fields.data(), kTable.count)};
  static_assert(formats::LayoutIsSound(kLayout));
};

using Convert = void (*)(const uint8_t* oldRec, uint8_t* newRec);

// One test table with its compile-time converter.
struct Case {
  Place place;
  int oldCapacity;
  int newCapacity;
  const Layout* layout;
  size_t string;
  Convert record;  // ConvertRecordOf<layout>
};

template <Place P, uint16_t OC, uint16_t NC>
constexpr Case MakeCase() {
  using T = TestTable<P, OC, NC>;
  return {P, OC, NC, &T::kLayout, T::kTable.string, formats::ConvertRecordOf<T::kLayout>};
}

// For new capacity NC: an old string that is wider (kept 1, narrowed),
// as wide, and narrower (widened) in several steps.
template <Place P, uint16_t NC>
constexpr std::array<Case, 6> CasesOfCapacity() {
  return {MakeCase<P, 1, NC>(),
          MakeCase<P, (NC + 1) / 2, NC>(),
          MakeCase<P, (NC > 1 ? NC - 1 : 1), NC>(),
          MakeCase<P, NC, NC>(),
          MakeCase<P, NC + 1, NC>(),
          MakeCase<P, NC + 17, NC>()};
}

template <Place P, uint16_t... C>
void AddCasesOfPlace(std::vector<Case>& out, std::integer_sequence<uint16_t, C...>) {
  (
      [&] {
        for (const Case& c : CasesOfCapacity<P, C + 1>()) out.push_back(c);
      }(),
      ...);
}

// CasesOf(): the tables of place P, new capacities 1 to 40.
template <Place P>
std::vector<Case> CasesOf() {
  std::vector<Case> out;
  AddCasesOfPlace<P>(out, std::make_integer_sequence<uint16_t, 40>{});
  return out;
}

inline std::string CaseName(const Case& c, int len) {
  return std::string(PlaceName(c.place)) + ", old capacity " + std::to_string(c.oldCapacity) +
         ", new capacity " + std::to_string(c.newCapacity) + ", length byte " + std::to_string(len);
}

// An old record with no zero byte and no 0xEE, and the string's length byte
// set to `len`.
inline Bytes OldRecord(const Case& c, int len) {
  Bytes old(c.layout->oldSize);
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(1 + (i * 37 + 11) % 0xED);
  old[c.layout->fields[c.string].oldOffset] = static_cast<uint8_t>(len);
  return old;
}

// The model of the string step: the new bytes of the string field.
inline Bytes ModelString(const Case& c, const Bytes& old) {
  const Field& f = c.layout->fields[c.string];
  const size_t capacity = f.newSize - 1u;
  const size_t held = old.size() - f.oldOffset - 1u;  // old bytes behind the length byte
  const size_t n = std::min({static_cast<size_t>(old[f.oldOffset]), capacity, held});
  Bytes out(f.newSize, 0);
  out[0] = static_cast<uint8_t>(n);
  for (size_t i = 0; i < n; ++i) out[1 + i] = old[f.oldOffset + 1 + i];
  return out;
}

// The model of the whole new record on a new record that held only 0xEE: the
// byte fields copied, the string by ModelString(), the Zero fields as they
// were.
inline Bytes ModelRecord(const Case& c, const Bytes& old) {
  Bytes out(c.layout->newSize, 0xEE);
  for (const Field& f : c.layout->fields) {
    if (f.kind == FieldKind::Bytes)
      for (size_t i = 0; i < f.newSize; ++i) out[f.newOffset + i] = old[f.oldOffset + i];
  }
  const Field& s = c.layout->fields[c.string];
  PutRaw(out, s.newOffset, ModelString(c, old));
  return out;
}

// CheckCases(): for every case and every length byte 0 to 255, the
// compile-time and the run-time walk, on a new record of 0xEE, give the
// model's record: the whole string field written (the characters behind the
// new length zero), the byte fields copied and no other byte touched. The
// blocks are exactly sized, so AddressSanitizer sees any access outside them.
inline void CheckCases(const std::vector<Case>& cases) {
  ASSERT_EQ(cases.size(), 40u * 6u);
  int failures = 0;
  for (const Case& c : cases) {
    const size_t os = c.layout->oldSize;
    const size_t ns = c.layout->newSize;
    for (int len = 0; len <= 255 && failures < 10; ++len) {
      const Bytes old = OldRecord(c, len);
      const Bytes want = ModelRecord(c, old);
      const std::string compileTime = Differences(RunConverter(
                                                      [&](const uint8_t* o, uint8_t* n) {
                                                        std::memset(n, 0xEE, ns);
                                                        c.record(o, n);
                                                      },
                                                      old, os, ns),
                                                  want);
      const std::string runTime = Differences(RunConverter(
                                                  [&](const uint8_t* o, uint8_t* n) {
                                                    std::memset(n, 0xEE, ns);
                                                    formats::ConvertRecord(*c.layout, o, n);
                                                  },
                                                  old, os, ns),
                                              want);
      if (!compileTime.empty() || !runTime.empty()) {
        ADD_FAILURE() << CaseName(c, len) << "\ncompile-time walk:\n"
                      << compileTime << "run-time walk:\n"
                      << runTime;
        ++failures;
      }
    }
  }
}

}  // namespace walk_test
