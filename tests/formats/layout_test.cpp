// The field-table machinery: the compile-time checks of a table and the
// generic converter on tables made for the test.
#include <gtest/gtest.h>

#include "formats/farea.h"
#include "formats/group.h"
#include "formats/hatch.h"
#include "formats/layout.h"
#include "formats/mgicfile.h"
#include "formats/node.h"
#include "tests/formats/fixture.h"

namespace {

using namespace formats_test;
using formats::Field;
using formats::FieldKind;
using formats::Layout;
using formats::LayoutIsSound;

// The five tables tile their records (also asserted beside each table).
static_assert(LayoutIsSound(formats::kMgicFileLayout));
static_assert(LayoutIsSound(formats::kHatchLayout));
static_assert(LayoutIsSound(formats::kFAreaLayout));
static_assert(LayoutIsSound(formats::kGroupLayout));
static_assert(LayoutIsSound(formats::kNodeLayout));

constexpr Field kGood[] = {{FieldKind::Bytes, 0, 2, 0, 2, "1"},
                           {FieldKind::String, 2, 4, 2, 9, "2"},
                           {FieldKind::Real6, 6, 6, 11, 8, "3"},
                           {FieldKind::Zero, 12, 3, 19, 0, "dropped"},
                           {FieldKind::Zero, 15, 0, 19, 5, "added"}};
constexpr Field kOldGap[] = {{FieldKind::Bytes, 0, 1, 0, 1, "1"},
                             {FieldKind::Bytes, 2, 1, 1, 1, "2"}};
constexpr Field kNewOverlap[] = {{FieldKind::Bytes, 0, 2, 0, 2, "1"},
                                 {FieldKind::Bytes, 2, 1, 1, 1, "2"}};
constexpr Field kBytesResized[] = {{FieldKind::Bytes, 0, 2, 0, 3, "1"}};
constexpr Field kRealWrongSize[] = {{FieldKind::Real6, 0, 6, 0, 6, "1"}};
constexpr Field kStringTooLong[] = {{FieldKind::String, 0, 257, 0, 257, "1"}};
constexpr Field kStringNoRoom[] = {{FieldKind::String, 0, 1, 0, 1, "1"}};
constexpr Field kEmptyZero[] = {{FieldKind::Bytes, 0, 1, 0, 1, "1"},
                                {FieldKind::Zero, 1, 0, 1, 0, "z"}};
constexpr Field kOneByte[] = {{FieldKind::Bytes, 0, 1, 0, 1, "1"}};

struct TableCase {
  const char* name;
  Layout layout;
  bool sound;
};

constexpr TableCase kTableCases[] = {
    {"good table", {"good", 15, 24, kGood}, true},
    {"old total short of the record", {"short", 16, 24, kGood}, false},
    {"new total beyond the record", {"long", 15, 23, kGood}, false},
    {"gap in the old record", {"gap", 3, 2, kOldGap}, false},
    {"overlap in the new record", {"overlap", 3, 2, kNewOverlap}, false},
    {"byte copy changing size", {"resized", 2, 3, kBytesResized}, false},
    {"six-byte real not stored in 8 bytes", {"real", 6, 6, kRealWrongSize}, false},
    {"string longer than a length byte counts", {"string", 257, 257, kStringTooLong}, false},
    {"string without room for a character", {"string", 1, 1, kStringNoRoom}, false},
    {"zero stretch of no bytes", {"zero", 1, 1, kEmptyZero}, false},
    {"no fields", {"empty", 0, 0, {}}, false},
    {"one byte", {"byte", 1, 1, kOneByte}, true},
};

// Each row is checked at compile time and again, named, at run time.
constexpr bool AllTableCasesHold() {
  for (const TableCase& c : kTableCases)
    if (LayoutIsSound(c.layout) != c.sound) return false;
  return true;
}
static_assert(AllTableCasesHold());

TEST(LayoutIsSound, RejectsTablesThatDoNotTile) {
  for (const TableCase& c : kTableCases) EXPECT_EQ(LayoutIsSound(c.layout), c.sound) << c.name;
}

TEST(ConvertRecord, WalksAnyTable) {
  const Layout layout{"good", 15, 24, kGood};
  const Bytes old = {0x11, 0x22,                                // 1: bytes
                     2,    'A',  'B', 0xEE,                     // 2: LenStr[3], garbage behind
                     0x81, 0,    0,   0,    0, 0x40,            // 3: Real6 1.5
                     0xEE, 0xEE, 0xEE};                         // dropped
  const Bytes want = {0x11, 0x22,                               // 1
                      2,    'A',  'B', 0, 0, 0, 0,    0,    0,  // 2: LenStr[8]
                      0,    0,    0,   0, 0, 0, 0xF8, 0x3F,     // 3: double 1.5
                      0,    0,    0,   0, 0};                   // added
  EXPECT_EQ(Differences(RunLayout(layout, old), want), "");
}

// A widened string at the very end of the old record: a damaged length never
// makes the copy read past the record (AddressSanitizer watches the exact
// block), and the new length counts only the bytes that exist.
TEST(ConvertRecord, StringCopyStopsAtTheEndOfTheOldRecord) {
  constexpr Field fields[] = {{FieldKind::Bytes, 0, 1, 0, 1, "1"},
                              {FieldKind::String, 1, 4, 1, 41, "2"}};
  const Layout layout{"end", 5, 42, fields};
  for (int len = 0; len <= 255; ++len) {
    SCOPED_TRACE(len);
    const Bytes old = {0x07, static_cast<uint8_t>(len), 'x', 'y', 'z'};
    const Bytes got = RunLayout(layout, old);
    const size_t n = std::min(len, 3);
    EXPECT_EQ(got[1], n);
    EXPECT_EQ(Slice(got, 2, n), Slice(old, 2, n));
    EXPECT_TRUE(AllZero(got, 2 + n, 40 - n));
  }
}

// A narrowed string is cut to the new capacity.
TEST(ConvertRecord, NarrowedStringIsCut) {
  constexpr Field fields[] = {{FieldKind::String, 0, 11, 0, 4, "1"}};
  const Layout layout{"narrow", 11, 4, fields};
  Bytes old(11, 0xEE);
  PutStr(old, 0, "ABCDEFG");
  EXPECT_EQ(RunLayout(layout, old), (Bytes{3, 'A', 'B', 'C'}));
}

}  // namespace
