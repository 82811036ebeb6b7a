// The sample generator: deterministic old-format files of valid records
// whose sizes the conversion procedure takes as "to be converted".
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/catalog.h"
#include "formats/real6.h"
#include "tests/formats/fixture.h"
#include "tools/sample.h"

namespace {

using namespace formats_test;
using formats::FileKind;

const FileKind kKinds[] = {FileKind::MgicFile, FileKind::Hatch, FileKind::FArea, FileKind::Group,
                           FileKind::Node};

TEST(SampleOldFile, SameSeedSameBytes) {
  for (FileKind kind : kKinds) {
    SCOPED_TRACE(formats::FormatOf(kind).fileName);
    const Bytes a = formats::SampleOldFile(kind, 42, 6);
    EXPECT_EQ(a, formats::SampleOldFile(kind, 42, 6));
    EXPECT_NE(a, formats::SampleOldFile(kind, 43, 6));
    const size_t size = formats::FormatOf(kind).oldSize;
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Slice(a, i * size, size), formats::SampleOldRecord(kind, 42, i)) << "record " << i;
    // A longer file starts with the same records.
    EXPECT_EQ(Slice(formats::SampleOldFile(kind, 42, 9), 0, a.size()), a);
  }
}

// Default files are whole numbers of old records and no multiple of the new
// size, so the conversion procedure converts them.
TEST(SampleOldFile, DefaultSizesNeedConverting) {
  for (FileKind kind : kKinds) {
    const formats::RecordFormat& f = formats::FormatOf(kind);
    SCOPED_TRACE(f.fileName);
    const int n = formats::DefaultSampleRecords(kind);
    EXPECT_GE(n, 2);
    const size_t size = formats::SampleOldFile(kind, 1, n).size();
    EXPECT_EQ(size, n * f.oldSize);
    EXPECT_NE(size % f.newSize, 0u);
    EXPECT_FALSE(formats::SampleCountIsAmbiguous(kind, n));
  }
  EXPECT_TRUE(formats::SampleOldFile(FileKind::Hatch, 1, 0).empty());
}

// The record counts whose file size is a multiple of both record sizes: 0
// and multiples of the first such count.
TEST(SampleOldFile, AmbiguousCounts) {
  struct Row {
    FileKind kind;
    int first;
  };
  const Row rows[] = {{FileKind::MgicFile, 639},
                      {FileKind::Hatch, 121},
                      {FileKind::FArea, 2539},
                      {FileKind::Group, 2565},
                      {FileKind::Node, 199}};
  for (const Row& row : rows) {
    SCOPED_TRACE(formats::FormatOf(row.kind).fileName);
    EXPECT_TRUE(formats::SampleCountIsAmbiguous(row.kind, 0));
    for (int n = 1; n < row.first; ++n)
      ASSERT_FALSE(formats::SampleCountIsAmbiguous(row.kind, n)) << n;
    EXPECT_TRUE(formats::SampleCountIsAmbiguous(row.kind, row.first));
    EXPECT_TRUE(formats::SampleCountIsAmbiguous(row.kind, 2 * row.first));
  }
  EXPECT_EQ(formats::SampleOldFile(FileKind::Hatch, 1, 121).size(), 25894u);
  EXPECT_EQ(formats::SampleOldFile(FileKind::Node, 1, 199).size(), 77212u);
}

// Sample records are well formed: strings within their capacity and of
// printable characters, reals exact sample values.
TEST(SampleOldRecord, FieldsAreWellFormed) {
  const std::set<double> reals = {0, 1.5, 100, 10, 0.5, 2.25, 250, 1024, -2};
  for (FileKind kind : kKinds) {
    const formats::RecordFormat& format = formats::FormatOf(kind);
    for (int i = 0; i < 30; ++i) {
      const Bytes rec = formats::SampleOldRecord(kind, 5, i);
      ASSERT_EQ(rec.size(), format.oldSize);
      for (const formats::Field& f : format.layout->fields) {
        SCOPED_TRACE(std::string(format.fileName) + " record " + std::to_string(i) + " field " +
                     f.name);
        if (f.kind == formats::FieldKind::String) {
          const size_t n = rec[f.oldOffset];
          EXPECT_LE(n, f.oldSize - 1u);
          for (size_t k = 0; k < n; ++k) {
            const uint8_t c = rec[f.oldOffset + 1 + k];
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "character " << k;
          }
        }
        if (f.kind == formats::FieldKind::Real6) {
          EXPECT_EQ(reals.count(formats::Real6ToDouble(rec.data() + f.oldOffset)), 1u);
        }
      }
    }
  }
}

// Every sample file gives the conversion something to drop: bytes behind a
// string's length and non-zero dropped stretches.
TEST(SampleOldFile, HoldsLeftoversThatTheConversionDrops) {
  for (FileKind kind : kKinds) {
    const formats::RecordFormat& format = formats::FormatOf(kind);
    SCOPED_TRACE(format.fileName);
    const int n = formats::DefaultSampleRecords(kind);
    bool stringLeftover = false;
    bool droppedBytes = false;
    for (int i = 0; i < n; ++i) {
      const Bytes rec = formats::SampleOldRecord(kind, 1, i);
      for (const formats::Field& f : format.layout->fields) {
        if (f.kind == formats::FieldKind::String) {
          const size_t len = rec[f.oldOffset];
          if (!AllZero(rec, f.oldOffset + 1u + len, f.oldSize - 1u - len)) stringLeftover = true;
        }
        if (f.kind == formats::FieldKind::Zero && f.oldSize > 0 &&
            !AllZero(rec, f.oldOffset, f.oldSize))
          droppedBytes = true;
      }
    }
    EXPECT_TRUE(stringLeftover);
    EXPECT_TRUE(droppedBytes);
  }
}

// The group records' reals (converted) and the area records' texts show up
// in the converted records as a reader expects them.
TEST(SampleOldRecord, ConvertsToReadableRecords) {
  const Bytes area = formats::SampleOldRecord(FileKind::FArea, 1, 0);
  const Bytes got = RunConverter(formats::FormatOf(FileKind::FArea).convert, area, 2535, 2539);
  const std::string dir(got.begin() + 117, got.begin() + 117 + got[116]);
  EXPECT_EQ(dir.rfind("C:\\FILES\\", 0), 0u) << dir;
  EXPECT_GT(got[0], 0) << "area tag";
}

}  // namespace
