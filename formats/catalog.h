// The five upgradable record files in one list: the file name searched and
// recreated, the record sizes, the record converters and the field table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/layout.h"

namespace formats {

enum class FileKind : uint8_t { MgicFile, Hatch, FArea, Group, Node };

// A record converter: fills a zero-filled new record from one old record.
using RecordConverter = void (*)(const uint8_t* oldRec, uint8_t* newRec);
// A block converter: fills `count` consecutive new records (whatever they
// held before) from as many consecutive old records.
using RecordsConverter = void (*)(const uint8_t* oldRecs, uint8_t* newRecs, size_t count);

struct RecordFormat {
  FileKind kind;
  const char* fileName;  // the name in the configuration directory, exact case
  uint32_t oldSize;
  uint32_t newSize;
  RecordConverter convert;
  RecordsConverter convertRecords;  // the same conversion, a block of records per call
  const Layout* layout;
};

// AllRecordFormats(): the five files in the order of the interactive menu:
// magic filenames, hatch, File Manager areas, groups, nodes.
std::span<const RecordFormat> AllRecordFormats();

// FormatOf(): the entry of one file kind.
const RecordFormat& FormatOf(FileKind kind);

}  // namespace formats
