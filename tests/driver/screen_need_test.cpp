// The smallest screen the program accepts: computed from the header, the
// status line, the menu and the message boxes as the toolkit places them,
// and checked here against what they draw on a console of that size.
#include "driver/screen_need.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/convert.h"
#include "driver/dialogue.h"
#include "driver/mainseq.h"
#include "driver/state.h"
#include "platform/console.h"
#include "tui/frame.h"
#include "tui/menu.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace {

using platform::CellAttr;
using platform::CellChar;

TEST(ScreenNeed, CommonSizesAreAcceptedAndTheNeedIsMinimal) {
  const platform::ScreenSize need = driver::RequiredScreen();
  // 80 x 24, the default of most terminal emulators, and larger ones.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{
           {80, 24}, {80, 25}, {120, 30}, {255, 255}, {need.Width, need.Height}})
    EXPECT_TRUE(driver::ScreenShowsAll(w, h)) << w << "x" << h;
  EXPECT_LE(need.Width, 80);
  EXPECT_LE(need.Height, 24);
  // One column or one row less is not enough.
  EXPECT_FALSE(driver::ScreenShowsAll(need.Width - 1, need.Height));
  EXPECT_FALSE(driver::ScreenShowsAll(need.Width, need.Height - 1));
  EXPECT_FALSE(driver::ScreenShowsAll(40, 10));
}

// A frame of the toolkit whose corners and shadow are on a screen of
// the console's size, as drawn.
void ExpectWholeFrame(const std::vector<platform::Cell>& cells, int width, int x1, int y1, int x2,
                      int y2, const std::string& what) {
  const int height = static_cast<int>(cells.size()) / width;
  ASSERT_TRUE(x1 >= 1 && y1 >= 1 && x2 + 1 <= width && y2 + 1 <= height)
      << what << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") on " << width << "x"
      << height;
  auto at = [&](int c, int r) { return cells[static_cast<size_t>((r - 1) * width + (c - 1))]; };
  const tui::BoxCharSet& bc = tui::BoxChars();
  EXPECT_EQ(CellChar(at(x1, y1)), bc.TopLeft) << what;
  EXPECT_EQ(CellChar(at(x2, y1)), bc.TopRight) << what;
  EXPECT_EQ(CellChar(at(x1, y2)), bc.BottomLeft) << what;
  EXPECT_EQ(CellChar(at(x2, y2)), bc.BottomRight) << what;
  EXPECT_EQ(CellAttr(at(x2 + 1, y2)), tui::kShadowAttr) << what << ": right shadow";
  if (y2 <= height - 3) {
    EXPECT_EQ(CellAttr(at(x2, y2 + 1)), tui::kShadowAttr) << what << ": bottom shadow";
  }
}

// At the size found, the header, the bottom rows, the menu and every box
// are drawn whole, where the check placed them.
TEST(ScreenNeed, EverythingIsDrawnWholeAtTheSizeFound) {
  tui::ScopedSettings keep;
  const platform::ScreenSize need = driver::RequiredScreen();
  const int w = need.Width, h = need.Height;
  platform::MemoryDevice& dev = platform::UseMemoryConsole(w, h);
  tui::InitToolkit();
  driver::SetColourScheme();
  driver::DrawScreenHeader();
  const platform::Console& con = platform::TheConsole();

  auto menu = driver::ConversionMenu();
  menu->Open();
  // The centring offsets, 8-bit as the toolkit adds them.
  const int dx = static_cast<int8_t>(tui::ScreenCol(1) - 1);
  const int dy = static_cast<int8_t>(tui::ScreenRow(1) - 1);
  std::vector<platform::Cell> cells(con.Cells(), con.Cells() + con.CellCount());
  ExpectWholeFrame(cells, w, menu->X1 + dx, menu->Y1 + dy, menu->X2 + dx, menu->Y2 + dy, "menu");
  // The header's frame and the rule above the status line are untouched.
  const int rule = driver::ScreenHeaderRows();
  EXPECT_EQ(CellChar(con.At(1, rule)), 0xD4);
  for (int c = 2; c < w; ++c) EXPECT_EQ(CellChar(con.At(c, rule)), 0xCD) << c;
  EXPECT_EQ(CellChar(con.At(w, rule)), 0xBE);
  for (int c = 1; c <= w; ++c) EXPECT_EQ(CellChar(con.At(c, h - 1)), 0xCD) << c;
  // The header's texts end inside its frame.
  EXPECT_EQ(CellChar(con.At(w, 3)), 0xB3);
  menu->Done();

  std::vector<tui::MessageBox> boxes = driver::DialogueBoxes();
  for (auto& b : driver::ReportBoxes(std::string(driver::kConfigDirCapacity, 'x')))
    boxes.push_back(std::move(b));
  dev.recordWaits = true;
  for (size_t i = 0; i < boxes.size(); ++i) {
    dev.waits.clear();
    tui::BoxRun(boxes[i]);  // no keys: Esc closes it
    ASSERT_FALSE(dev.waits.empty());
    const tui::BoxGeometry g = tui::BoxLayout(boxes[i], h);
    ExpectWholeFrame(dev.waits[0], w, g.X1 + dx, g.Y1, g.X2 + dx, g.Y2, "box " + std::to_string(i));
  }
}

}  // namespace
