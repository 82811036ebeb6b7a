#include "tools/sample.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/farea.h"
#include "formats/real6.h"

namespace formats {

namespace {

// A small, fully specified generator (splitmix64), so the same seed gives
// the same files on every compiler and library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(Next()); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

// What a string field of a sample record holds.
enum class Text : uint8_t {
  Tag,
  MagicName,
  FileName,
  Path,
  Description,
  Password,
  System,
  Address,
  Group
};

struct StringContent {
  FileKind kind;
  uint16_t oldOffset;
  Text text;
};

// The string fields of the old layouts and what they hold in a sample. The
// group record's first 2535 bytes are a File Manager area record and use its
// rows.
constexpr StringContent kStringContents[] = {
    {FileKind::MgicFile, 1, Text::MagicName},
    {FileKind::MgicFile, 14, Text::FileName},
    {FileKind::MgicFile, 27, Text::FileName},
    {FileKind::MgicFile, 40, Text::Path},
    {FileKind::MgicFile, 101, Text::Description},
    {FileKind::Hatch, 0, Text::FileName},
    {FileKind::Hatch, 13, Text::Path},
    {FileKind::Hatch, 93, Text::Tag},
    {FileKind::Hatch, 106, Text::Password},
    {FileKind::Hatch, 127, Text::Description},
    {FileKind::FArea, 0, Text::Tag},
    {FileKind::FArea, 41, Text::Group},
    {FileKind::FArea, 54, Text::Description},
    {FileKind::FArea, 116, Text::Path},
    {FileKind::FArea, 187, Text::Password},
    {FileKind::Group, 2535, Text::Group},
    {FileKind::Node, 8, Text::System},
    {FileKind::Node, 44, Text::Address},
    {FileKind::Node, 111, Text::Password},
    {FileKind::Node, 203, Text::Path},
    {FileKind::Node, 270, Text::Password},
    {FileKind::Node, 279, Text::Path},
};

constexpr const char* kTags[] = {"UTILS",   "GAMES",    "NODELIST", "FIDONEWS", "WIN32",
                                 "DOSUTIL", "GRAPHICS", "TEXTS",    "BBSADS",   "SOUND"};
constexpr const char* kMagicNames[] = {"NODELIST", "FILES",    "ALLFILES",
                                       "NEWFILES", "FIDONEWS", "POINTS"};
constexpr const char* kFileNames[] = {"NODELIST.ZIP", "FILES.BBS",   "ALLFILES.TXT",
                                      "NEWFILES.LST", "README.TXT",  "FIDONEWS.Z1",
                                      "PNT5000.ARJ",  "NODEDIFF.A07"};
constexpr const char* kDescriptions[] = {
    "Utilities for DOS and Windows", "Nodelist and nodediffs", "Games and shareware",
    "The weekly news letter",        "Pictures and drawings",  "Sound files and players",
    "Text files of every kind",      "Adverts of other boards"};
constexpr const char* kPasswords[] = {"SECRET", "OPEN", "", "AREAFIX", "HATCH1", "TIC4ME"};
constexpr const char* kSystems[] = {"The Local Board", "Point Station", "Hub of the Region",
                                    "File Echo Hub",   "Quiet Corner",  "Night Owl System"};
constexpr const char* kAddresses[] = {"2:280/1027", "2:292/854.1", "1:106/2000",
                                      "21:1/100",   "2:2448/40",   "3:633/260.5"};
constexpr const char* kGroups[] = {"PROGRAMS", "LISTS", "LEISURE", "MISC", "NEWS"};

// Six-byte reals held exactly: the sample values of the old files.
constexpr double kReals[] = {0, 1.5, 100, 10, 0.5, 2.25, 250, 1024, -2};

std::string MakeText(Text text, Rng& rng) {
  switch (text) {
    case Text::Tag:
      return rng.Pick(kTags);
    case Text::MagicName:
      return rng.Pick(kMagicNames);
    case Text::FileName:
      return rng.Pick(kFileNames);
    case Text::Path:
      return std::string("C:\\FILES\\") + rng.Pick(kTags) + "\\";
    case Text::Description:
      return rng.Pick(kDescriptions);
    case Text::Password:
      return rng.Pick(kPasswords);
    case Text::System:
      return rng.Pick(kSystems);
    case Text::Address:
      return rng.Pick(kAddresses);
    case Text::Group:
      return rng.Pick(kGroups);
  }
  return {};
}

Text TextOf(FileKind kind, uint16_t oldOffset) {
  const FileKind rowKind =
      (kind == FileKind::Group && oldOffset < kFAreaOldSize) ? FileKind::FArea : kind;
  for (const StringContent& c : kStringContents)
    if (c.kind == rowKind && c.oldOffset == oldOffset) return c.text;
  return Text::Description;
}

// Writes a counted string of capacity size - 1. Half of the time a longer
// text was there before, whose rest stays behind the new length, as in
// files the old versions wrote.
void PutString(uint8_t* at, uint16_t size, const std::string& text, Rng& rng) {
  const size_t capacity = size - 1u;
  if (rng.Below(2) == 0) {
    const size_t leftover = std::min<size_t>(capacity, text.size() + 1 + rng.Below(12));
    for (size_t i = 0; i < leftover; ++i) at[1 + i] = static_cast<uint8_t>('a' + rng.Below(26));
  }
  const size_t n = std::min(capacity, text.size());
  at[0] = static_cast<uint8_t>(n);
  std::memcpy(at + 1, text.data(), n);
}

void PutNumber(uint8_t* at, uint16_t size, uint64_t value) {
  for (uint16_t i = 0; i < size; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutReal(uint8_t* at, Rng& rng) {
  DoubleToReal6(rng.Pick(kReals), at);
}

// Fills one numeric or block field: flags and counts of plausible size for
// 1-, 2- and 4-byte fields, sparse bytes for the larger blocks.
void PutBytes(uint8_t* at, uint16_t size, Rng& rng) {
  switch (size) {
    case 1:
      at[0] = static_cast<uint8_t>(rng.Below(4));
      return;
    case 2:
      PutNumber(at, size, rng.Below(1000));
      return;
    case 4:
      PutNumber(at, size, rng.Below(100000));
      return;
    default:
      for (uint16_t i = 0; i < size; ++i) at[i] = rng.Below(5) == 0 ? rng.Byte() : 0;
  }
}

uint64_t RecordSeed(FileKind kind, uint32_t seed, int index) {
  return (uint64_t{seed} << 32) ^ (static_cast<uint64_t>(kind) << 24) ^
         static_cast<uint64_t>(static_cast<uint32_t>(index));
}

}  // namespace

int DefaultSampleRecords(FileKind kind) {
  constexpr int kCounts[] = {3, 2, 4, 3, 5};  // magic filenames, hatch, areas, groups, nodes
  return kCounts[static_cast<size_t>(kind)];
}

std::vector<uint8_t> SampleOldRecord(FileKind kind, uint32_t seed, int index) {
  const RecordFormat& format = FormatOf(kind);
  std::vector<uint8_t> rec(format.oldSize, 0);
  Rng rng(RecordSeed(kind, seed, index));
  for (const Field& f : format.layout->fields) {
    uint8_t* at = rec.data() + f.oldOffset;
    switch (f.kind) {
      case FieldKind::String:
        PutString(at, f.oldSize, MakeText(TextOf(kind, f.oldOffset), rng), rng);
        break;
      case FieldKind::Real6:
        PutReal(at, rng);
        break;
      case FieldKind::Bytes:
        PutBytes(at, f.oldSize, rng);
        break;
      case FieldKind::Zero:
        // Six-byte fields that the conversion resets held reals; dropped
        // stretches hold whatever the old version left there.
        if (f.oldSize == kReal6Size) {
          PutReal(at, rng);
        } else {
          for (uint16_t i = 0; i < f.oldSize; ++i) at[i] = static_cast<uint8_t>(1 + rng.Below(255));
        }
        break;
    }
  }
  return rec;
}

std::vector<uint8_t> SampleOldFile(FileKind kind, uint32_t seed, int records) {
  std::vector<uint8_t> out;
  if (records <= 0) return out;
  out.reserve(static_cast<size_t>(records) * FormatOf(kind).oldSize);
  for (int i = 0; i < records; ++i) {
    const std::vector<uint8_t> rec = SampleOldRecord(kind, seed, i);
    out.insert(out.end(), rec.begin(), rec.end());
  }
  return out;
}

bool SampleCountIsAmbiguous(FileKind kind, int records) {
  const RecordFormat& format = FormatOf(kind);
  const uint64_t size = static_cast<uint64_t>(records < 0 ? 0 : records) * format.oldSize;
  return size % format.newSize == 0;
}

}  // namespace formats
