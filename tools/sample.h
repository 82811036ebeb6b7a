// The sample generator: deterministic old-format files of the five kinds,
// filled from a seed with realistic contents (tags, names, paths, flags,
// six-byte reals such as 1.5, 100 and 0), built by our own code. Bytes
// behind a string's length and the dropped stretches hold leftovers, as
// files written by the old versions do, so conversions can show that they
// are not carried over.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/catalog.h"

namespace formats {

// Default record counts of a sample directory (per kind, in the order of
// FileKind). None of them makes a file whose size is also a multiple of the
// new record size.
int DefaultSampleRecords(FileKind kind);

// SampleOldRecord(): record number `index` (0-based) of a sample file, in
// the old layout (FormatOf(kind).oldSize bytes). Same seed, kind and index
// give the same bytes.
std::vector<uint8_t> SampleOldRecord(FileKind kind, uint32_t seed, int index);

// SampleOldFile(): `records` records (0 or more) one after another, so the
// size is records * old size. It is also a multiple of the new size only
// when `records` is a multiple of new size / gcd(old size, new size)
// (121 hatch, 639 magic filenames, 2539 File Manager areas, 2565 groups,
// 199 nodes) or 0; SampleCountIsAmbiguous() tells.
std::vector<uint8_t> SampleOldFile(FileKind kind, uint32_t seed, int records);

// SampleCountIsAmbiguous(): true when a file of `records` old records also
// has a size that is a multiple of the new record size.
bool SampleCountIsAmbiguous(FileKind kind, int records);

}  // namespace formats
