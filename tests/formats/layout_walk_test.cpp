// The compile-time walk of a table: a string between two fields and a
// string that ends both records, every capacity and length byte (the tables
// in walk_cases.h); and the five files' converters against the run-time walk
// on random records.
#include <gtest/gtest.h>

#include <random>

#include "formats/catalog.h"
#include "tests/formats/walk_cases.h"

namespace {

using namespace walk_test;

TEST(CompileTimeWalk, StringBetweenTwoFields) {
  CheckCases(CasesOf<Place::Middle>());
}

TEST(CompileTimeWalk, StringThatEndsBothRecords) {
  CheckCases(CasesOf<Place::Last>());
}

// The five files: on random old records (half of the string length bytes
// drawn within the old capacity, so that short texts are common), the
// compile-time converter, the block converter (on a block of 0xEE) and the
// run-time walk of the same table give the same bytes.
TEST(CompileTimeWalk, FiveFilesAgreeWithTheRunTimeWalk) {
  constexpr size_t kRecords = 2000;
  std::mt19937 rng(20261221);
  for (const formats::RecordFormat& format : formats::AllRecordFormats()) {
    SCOPED_TRACE(format.fileName);
    const Layout& layout = *format.layout;
    Bytes old(kRecords * format.oldSize);
    for (uint8_t& b : old) b = static_cast<uint8_t>(rng());
    for (size_t r = 0; r < kRecords; ++r)
      for (const Field& f : layout.fields)
        if (f.kind == FieldKind::String && rng() % 2 == 0)
          old[r * format.oldSize + f.oldOffset] = static_cast<uint8_t>(rng() % f.oldSize);

    Bytes runTime(kRecords * format.newSize, 0);
    Bytes compileTime(kRecords * format.newSize, 0);
    for (size_t r = 0; r < kRecords; ++r) {
      formats::ConvertRecord(layout, old.data() + r * format.oldSize,
                             runTime.data() + r * format.newSize);
      format.convert(old.data() + r * format.oldSize, compileTime.data() + r * format.newSize);
    }
    Bytes block(kRecords * format.newSize, 0xEE);
    format.convertRecords(old.data(), block.data(), kRecords);
    EXPECT_EQ(Differences(compileTime, runTime), "");
    EXPECT_EQ(Differences(block, runTime), "");
  }
}

}  // namespace
