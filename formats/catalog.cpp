/*
 * Binds each file kind to its file name, record sizes, converters and field table in one constant
 * array. FormatOf() uses the enumerator's value as the array index, so the order of the rows
 * matters. A compile-time check stops the build when a row is out of place or its sizes differ
 * from those of its field table.
 */
#include "formats/catalog.h"

#include "formats/farea.h"
#include "formats/group.h"
#include "formats/hatch.h"
#include "formats/layout_walk.h"
#include "formats/mgicfile.h"
#include "formats/node.h"

namespace formats {

namespace {

constexpr RecordFormat kFormats[] = {
    {FileKind::MgicFile, "MGICFILE.TVN", kMgicFileOldSize, kMgicFileNewSize, ConvertMgicFileRecord,
     ConvertRecordsOf<kMgicFileLayout>, &kMgicFileLayout},
    {FileKind::Hatch, "hatch.tvn", kHatchOldSize, kHatchNewSize, ConvertHatchRecord,
     ConvertRecordsOf<kHatchLayout>, &kHatchLayout},
    {FileKind::FArea, "fareas.tvn", kFAreaOldSize, kFAreaNewSize, ConvertFAreaRecord,
     ConvertRecordsOf<kFAreaLayout>, &kFAreaLayout},
    {FileKind::Group, "grpfile.tvn", kGroupOldSize, kGroupNewSize, ConvertGroupRecord,
     ConvertRecordsOf<kGroupLayout>, &kGroupLayout},
    {FileKind::Node, "nodefile.tvn", kNodeOldSize, kNodeNewSize, ConvertNodeRecord,
     ConvertRecordsOf<kNodeLayout>, &kNodeLayout},
};

constexpr bool CatalogIsConsistent() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    const RecordFormat& r = kFormats[i];
    // Swapping the Hatch and FArea rows, for example, would put kind 2 at index 1 and fail here.
    if (static_cast<size_t>(r.kind) != i || r.layout->oldSize != r.oldSize ||
        r.layout->newSize != r.newSize)
      return false;
  }
  return true;
}
static_assert(CatalogIsConsistent(), "catalog rows must follow FileKind and match their tables");

}  // namespace

std::span<const RecordFormat> AllRecordFormats() {
  return kFormats;
}

const RecordFormat& FormatOf(FileKind kind) {
  // `kind` must be a declared enumerator, 0 to 4, as it indexes directly.
  return kFormats[static_cast<size_t>(kind)];
}

}  // namespace formats
