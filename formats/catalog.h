// The five upgradable record files in one list: the file name searched and
// recreated, the record sizes, the record converter and the field table.
#pragma once

#include <cstdint>
#include <span>

#include "formats/layout.h"

namespace formats {

enum class FileKind : uint8_t { MgicFile, Hatch, FArea, Group, Node };

// A record converter: fills a zero-filled new record from one old record.
using RecordConverter = void (*)(const uint8_t* oldRec, uint8_t* newRec);

struct RecordFormat {
  FileKind kind;
  const char* fileName;  // the name in the configuration directory, exact case
  uint32_t oldSize;
  uint32_t newSize;
  RecordConverter convert;
  const Layout* layout;
};

// AllRecordFormats(): the five files in the order of the interactive menu:
// magic filenames, hatch, File Manager areas, groups, nodes.
std::span<const RecordFormat> AllRecordFormats();

// FormatOf(): the entry of one file kind.
const RecordFormat& FormatOf(FileKind kind);

}  // namespace formats
