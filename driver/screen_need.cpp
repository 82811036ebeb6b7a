#include "driver/screen_need.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/convert.h"
#include "driver/dialogue.h"
#include "driver/mainseq.h"
#include "driver/state.h"
#include "tui/menu.h"
#include "tui/msgbox.h"
#include "tui/screen.h"

namespace driver {

namespace {

// A rectangle of screen cells, inclusive.
struct Area {
  int X1, Y1, X2, Y2;
  bool Inside(const Area& outer) const {
    return X1 >= outer.X1 && Y1 >= outer.Y1 && X2 <= outer.X2 && Y2 <= outer.Y2;
  }
};

// What the check looks at, built once from the dialogue's own code.
struct Parts {
  std::unique_ptr<tui::TMenu> Menu;
  std::vector<tui::MessageBox> Boxes;
  size_t LongestStatus = 0;
};

const Parts& TheParts() {
  static const Parts parts = [] {
    Parts p;
    p.Menu = ConversionMenu();
    p.Boxes = DialogueBoxes();
    // The widest path line a report can have: the longest directory and
    // the longest shown name (the box cuts it to its capacity).
    size_t name = 0;
    for (const FileConversion* c : FileConversions()) name = std::max(name, c->ShownName.size());
    const std::string path(kConfigDirCapacity + name, 'x');
    for (tui::MessageBox& box : ReportBoxes(path)) p.Boxes.push_back(std::move(box));
    // Status texts: the conversions' and the menu's help lines ("~" marks
    // take no cell).
    std::vector<std::string> texts;
    for (std::string_view t : ConversionStatusTexts()) texts.emplace_back(t);
    for (const auto& item : p.Menu->Items) texts.push_back(item->HelpLine);
    for (const std::string& t : texts)
      p.LongestStatus = std::max(
          p.LongestStatus, t.size() - static_cast<size_t>(std::count(t.begin(), t.end(), '~')));
    return p;
  }();
  return parts;
}

}  // namespace

bool ScreenShowsAll(int width, int height) {
  const Parts& parts = TheParts();
  const platform::ScreenSize header = ScreenHeaderNeed();
  if (width < header.Width || height < header.Height) return false;
  if (static_cast<int>(parts.LongestStatus) > width) return false;

  const tui::ScreenLayout layout = tui::LayoutFor(width, height);
  const int dx = layout.ColCentring ? static_cast<int8_t>(layout.ColOffset) : 0;
  const int dy = layout.RowCentring ? static_cast<int8_t>(layout.RowOffset) : 0;
  const Area screen{1, 1, width, height};
  // The menu, moved by both offsets, with its shadow (one column right, one
  // row below), between the header's rows and the bottom rows.
  const Area between{1, ScreenHeaderRows() + 1, width, height - ScreenBottomRows()};
  const tui::TMenu& m = *parts.Menu;
  if (!Area{m.X1 + dx, m.Y1 + dy, m.X2 + 1 + dx, m.Y2 + 1 + dy}.Inside(between)) return false;
  // The boxes: centred on the real rows, moved by the column offset.
  for (const tui::MessageBox& box : parts.Boxes) {
    const tui::BoxGeometry g = tui::BoxLayout(box, height);
    if (!Area{g.X1 + dx, g.Y1, g.X2 + 1 + dx, g.Y2 + 1}.Inside(screen)) return false;
  }
  return true;
}

platform::ScreenSize RequiredScreen() {
  constexpr int kLargest = 255;  // the most a console axis can have here
  platform::ScreenSize need{kLargest, kLargest};
  for (int w = 1; w <= kLargest; ++w)
    if (ScreenShowsAll(w, kLargest)) {
      need.Width = w;
      break;
    }
  for (int h = 1; h <= kLargest; ++h)
    if (ScreenShowsAll(need.Width, h)) {
      need.Height = h;
      break;
    }
  return need;
}

}  // namespace driver
