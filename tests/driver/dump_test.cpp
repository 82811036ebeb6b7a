// The record dump of files: the layout chosen from the name and the size,
// refusals, streaming in bounded pieces, and a converted file that agrees
// with its backup on every field the conversion carries.
#include <gtest/gtest.h>

#include <sstream>

#include "driver/dump.h"
#include "driver_support.h"
#include "tools/sample.h"

namespace {

using namespace drivertest;
using driver::LayoutChoice;
using formats::FileKind;
using formats::LayoutSide;

// The base name is matched without regard to case after a path ending in a slash, a backslash or a
// drive colon. The extension may be the original one, .bak or .ba1 to .ba9, so .ba0 and .ba10 mark
// the two ends of the accepted numbers.
TEST(Dump, FormatFromName) {
  struct Case {
    const char* Path;
    const char* File;  // nullptr: refused
  };
  const Case cases[] = {
      {"hatch.tvn", "hatch.tvn"},
      {"cfg/HATCH.TVN", "hatch.tvn"},
      {"C:\\cfg\\Hatch.Bak", "hatch.tvn"},
      {"C:hatch.ba7", "hatch.tvn"},
      {"/x/MGICFILE.BA1", "MGICFILE.TVN"},
      {"mgicfile.tvn", "MGICFILE.TVN"},
      {"fareas.ba9", "fareas.tvn"},
      {"GRPFILE.BAK", "grpfile.tvn"},
      {"nodefile.tvn", "nodefile.tvn"},
      {"hatch.ba0", nullptr},
      {"hatch.ba", nullptr},
      {"hatch.ba10", nullptr},
      {"hatch.tvn.old", nullptr},
      {"hatch.tvn/", nullptr},
      {"xhatch.tvn", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const formats::RecordFormat* f = driver::FormatFromName(c.Path);
    // EXPECT_STREQ takes two null pointers as equal and a null and a string as different, so one
    // check covers both the accepted and the refused names.
    EXPECT_STREQ(f ? f->fileName : nullptr, c.File) << c.Path;
  }
}

// A size fits a layout when it is a multiple of that layout's record size: for hatch 214 old and
// 242 new, so 428 is two old records and 484 two new ones. An empty file is a multiple of both and
// counts as new.
TEST(Dump, ChooseSideAsTheConversionJudges) {
  struct Case {
    FileKind Kind;
    int64_t Size;
    LayoutChoice Choice;
    // nullopt means that the size is refused under this choice.
    std::optional<LayoutSide> Side;
  };
  constexpr auto kOld = LayoutSide::Old;
  constexpr auto kNew = LayoutSide::New;
  // The ambiguous sizes are common multiples: 25894 is 121 * 214 and 107 * 242, and 77212 is 199 *
  // 388 and 194 * 398. An explicit Old overrides the preference for new, but a forced layout must
  // still divide the size.
  const Case cases[] = {
      {FileKind::Hatch, 0, LayoutChoice::BySize, kNew},
      {FileKind::Hatch, 428, LayoutChoice::BySize, kOld},
      {FileKind::Hatch, 484, LayoutChoice::BySize, kNew},
      {FileKind::Hatch, 25894, LayoutChoice::BySize, kNew},  // both: new, as the conversion
      {FileKind::Hatch, 25894, LayoutChoice::Old, kOld},
      {FileKind::Hatch, 215, LayoutChoice::BySize, std::nullopt},
      {FileKind::Hatch, 428, LayoutChoice::New, std::nullopt},
      {FileKind::Hatch, 484, LayoutChoice::Old, std::nullopt},
      {FileKind::Node, 77212, LayoutChoice::BySize, kNew},
      {FileKind::Node, 388 * 3 - 1, LayoutChoice::BySize, std::nullopt},
      {FileKind::Group, 2561, LayoutChoice::BySize, kOld},
      {FileKind::FArea, 1000, LayoutChoice::BySize, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(driver::ChooseSide(formats::FormatOf(c.Kind), c.Size, c.Choice), c.Side)
        << formats::FormatOf(c.Kind).fileName << " " << c.Size;
}

// DumpFile() into a string; the status and the error.
struct DumpResult {
  // 0 after a complete dump, 1 when the file is refused or the output ends early.
  int Status;
  std::string Out;
  std::string Error;
  // Pieces and LargestPiece show how the output was cut up, which Out alone cannot tell once the
  // pieces are joined.
  int Pieces = 0;
  size_t LargestPiece = 0;
  // The summary line of the layout and record count, delivered apart from the dump text; it stays
  // empty when the file is refused.
  std::string About;
};

DumpResult Dump(const fs::path& p, LayoutChoice choice = LayoutChoice::BySize) {
  DumpResult r{};
  r.Status = driver::DumpFile(
      p.string(), choice,
      [&](std::string_view piece) {
        r.Out += piece;
        ++r.Pieces;
        r.LargestPiece = std::max(r.LargestPiece, piece.size());
        // True asks for the next piece; false would end the dump with status 1.
        return true;
      },
      r.Error, [&](std::string_view about) { r.About = about; });
  return r;
}

TEST(Dump, RefusesWhatFitsNeitherLayout) {
  TempDir dir;
  struct Case {
    const char* Name;
    // -2 creates nothing, so the path is missing. This relies on every row having its own name, as
    // all rows share one directory.
    int64_t Size;  // -1: a directory
    LayoutChoice Choice;
    const char* Says;
  };
  // The name is judged before the file is opened: missing.bak is refused for its name although it
  // does not exist, while hatch.ba1 has a good name and gets as far as the failed open. 427 is one
  // byte short of two old hatch records.
  const Case cases[] = {
      {"hatch.tvn", 215, LayoutChoice::BySize, "215 bytes is not a multiple of"},
      {"hatch.bak", 427, LayoutChoice::BySize, "truncated"},  // a truncated backup
      {"fareas.tvn", 1000, LayoutChoice::BySize, "not a multiple"},
      {"nodefile.tvn", 398, LayoutChoice::Old, "old record size 388"},
      {"grpfile.bak", 2561, LayoutChoice::New, "new record size 2565"},
      {"notes.txt", 428, LayoutChoice::BySize, "not a name of the files"},
      {"MGICFILE.TVN", -1, LayoutChoice::BySize, "cannot be opened"},
      {"missing.bak", -2, LayoutChoice::BySize, "not a name"},
      {"hatch.ba1", -2, LayoutChoice::BySize, "cannot be opened: File not found"},
  };
  for (const Case& c : cases) {
    if (c.Size >= 0) WriteBytes(dir / c.Name, Bytes(static_cast<size_t>(c.Size), 1));
    if (c.Size == -1) fs::create_directory(dir / c.Name);
    const DumpResult r = Dump(dir / c.Name, c.Choice);
    EXPECT_EQ(r.Status, 1) << c.Name;
    // A refusal comes before any output, so neither dump text nor a summary may have been
    // delivered.
    EXPECT_EQ(r.Out, "") << c.Name;
    EXPECT_EQ(r.About, "") << c.Name;
    EXPECT_NE(r.Error.find(c.Says), std::string::npos) << c.Name << ": " << r.Error;
    EXPECT_EQ(r.Error.find('\n'), std::string::npos) << r.Error;
  }
}

// Lines of a dump by record and field: "<record> <field>" -> "<kind> <value>".
std::map<std::string, std::string> ByField(const std::string& dump) {
  std::map<std::string, std::string> out;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find(' ');
    const size_t b = line.find(' ', a + 1);
    // The split is at the second space: "20000 6 bytes 1F" becomes key "20000 6" and value "bytes
    // 1F". Later spaces stay in the value, and a repeated key overwrites the earlier line.
    out[line.substr(0, b)] = line.substr(b + 1);
  }
  return out;
}

// For every kind: the sample's old file and the file the converter makes of
// it give the same line for every field both layouts carry (bytes, strings,
// reals), and the new file's other fields are zero.
TEST(Dump, ConvertedFileAgreesWithItsBackup) {
  TempDir dir;
  for (const driver::FileConversion* c : driver::FileConversions()) {
    const formats::RecordFormat& f = *driver::FormatFromName(c->SearchName);
    const Bytes old = formats::SampleOldFile(f.kind, 14, 6);
    WriteBytes(dir / std::string(c->BackupName), old);
    WriteBytes(dir / std::string(c->SearchName), ExpectedNewFile(*c, old));
    // Both dumps choose the layout by size. Six old records are not a multiple of the new record
    // size for any of the five kinds, so the backup is read as old; for hatch, 6 * 214 = 1284 lies
    // between 5 * 242 and 6 * 242.
    const DumpResult a = Dump(dir / std::string(c->BackupName));
    const DumpResult b = Dump(dir / std::string(c->SearchName));
    ASSERT_EQ(a.Status, 0) << a.Error;
    ASSERT_EQ(b.Status, 0) << b.Error;
    const auto oldFields = ByField(a.Out);
    const auto newFields = ByField(b.Out);
    // One line per field in each of the six records. A missing or repeated line makes the map
    // smaller, so this also guards the at() lookups below.
    ASSERT_EQ(oldFields.size(), 6 * f.layout->fields.size()) << f.fileName;
    ASSERT_EQ(newFields.size(), 6 * f.layout->fields.size()) << f.fileName;
    int carried = 0;
    for (int rec = 1; rec <= 6; ++rec) {
      for (const formats::Field& field : f.layout->fields) {
        const std::string key = std::to_string(rec) + " " + field.name;
        const std::string& was = oldFields.at(key);
        const std::string& is = newFields.at(key);
        if (field.kind == formats::FieldKind::Zero) {
          // Position 6 skips the prefix "bytes ", leaving the hex digits: "bytes 0000" passes,
          // "bytes 0001" does not.
          EXPECT_TRUE(is == "real 0" || is.find_first_not_of('0', 6) == std::string::npos)
              << f.fileName << " " << key << ": " << is;
        } else {
          EXPECT_EQ(is, was) << f.fileName << " " << key;
          ++carried;
        }
      }
    }
    // More than five carried fields per record on average, so the test cannot pass by finding
    // nearly every field marked Zero.
    EXPECT_GT(carried, 6 * 5) << f.fileName;
  }
}

// A large file is written in bounded pieces, every record in order.
TEST(Dump, StreamsInBoundedPieces) {
  TempDir dir;
  constexpr int kRecords = 20000;  // 4.8 MB of new hatch records
  Bytes file;
  Bytes rec(242, 0);
  for (int i = 0; i < kRecords; ++i) {
    // The low byte of the index makes neighbouring records differ; the dump shows this byte as
    // field 6.
    rec[236] = static_cast<uint8_t>(i);
    file.insert(file.end(), rec.begin(), rec.end());
  }
  WriteBytes(dir / "hatch.tvn", file);
  const DumpResult r = Dump(dir / "hatch.tvn");
  ASSERT_EQ(r.Status, 0) << r.Error;
  EXPECT_EQ(r.About, "hatch.tvn, new layout (242-byte records), 20000 records");
  // Eight lines per hatch record, 160000 in all.
  EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), kRecords * 8);
  EXPECT_GT(r.Pieces, 10);
  EXPECT_LT(r.LargestPiece, 70u * 1024) << "output is gathered, not streamed";
  // The newlines at both ends pin the whole line, so the value must be exactly this one byte.
  EXPECT_NE(r.Out.find("\n20000 6 bytes 1F\n"), std::string::npos);  // 19999 & 0xFF
}

TEST(Dump, OutputGoneEndsTheDump) {
  TempDir dir;
  WriteBytes(dir / "hatch.tvn", Bytes(242 * 5000, 0));
  std::string error;
  int calls = 0;
  // The first call returns true and the second false, as if the reader had gone away. The file is
  // large enough to need more pieces, so exactly two calls prove that nothing is sent after the
  // refusal.
  EXPECT_EQ(driver::DumpFile((dir / "hatch.tvn").string(), LayoutChoice::BySize,
                             [&](std::string_view) { return ++calls < 2; }, error),
            1);
  EXPECT_EQ(calls, 2);
  EXPECT_NE(error.find("standard output"), std::string::npos) << error;
}

}  // namespace
