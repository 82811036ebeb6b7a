// The list of the five record files: names, sizes and converters as the
// conversion procedure uses them.
#include <gtest/gtest.h>

#include <string_view>

#include "formats/catalog.h"
#include "formats/farea.h"
#include "formats/group.h"
#include "formats/hatch.h"
#include "formats/mgicfile.h"
#include "formats/node.h"

namespace {

struct Expected {
  formats::FileKind kind;
  std::string_view fileName;
  uint32_t oldSize;
  uint32_t newSize;
  formats::RecordConverter convert;
};

// In the order of the interactive menu.
const Expected kExpected[] = {
    {formats::FileKind::MgicFile, "MGICFILE.TVN", 2500, 2556, formats::ConvertMgicFileRecord},
    {formats::FileKind::Hatch, "hatch.tvn", 214, 242, formats::ConvertHatchRecord},
    {formats::FileKind::FArea, "fareas.tvn", 2535, 2539, formats::ConvertFAreaRecord},
    {formats::FileKind::Group, "grpfile.tvn", 2561, 2565, formats::ConvertGroupRecord},
    {formats::FileKind::Node, "nodefile.tvn", 388, 398, formats::ConvertNodeRecord},
};

TEST(RecordFormats, NamesSizesAndConverters) {
  const auto all = formats::AllRecordFormats();
  ASSERT_EQ(all.size(), std::size(kExpected));
  for (size_t i = 0; i < all.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.fileName);
    EXPECT_EQ(all[i].kind, e.kind);
    EXPECT_EQ(all[i].fileName, e.fileName);
    EXPECT_EQ(all[i].oldSize, e.oldSize);
    EXPECT_EQ(all[i].newSize, e.newSize);
    EXPECT_EQ(all[i].convert, e.convert);
    EXPECT_EQ(all[i].layout->oldSize, e.oldSize);
    EXPECT_EQ(all[i].layout->newSize, e.newSize);
    EXPECT_EQ(&formats::FormatOf(e.kind), &all[i]);
  }
}

// The largest record is 2565 bytes (the conversion procedure's buffers).
TEST(RecordFormats, LargestRecord) {
  uint32_t largest = 0;
  for (const auto& f : formats::AllRecordFormats())
    largest = std::max({largest, f.oldSize, f.newSize});
  EXPECT_EQ(largest, 2565u);
}

}  // namespace
