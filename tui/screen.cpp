#include "tui/screen.h"

#include <algorithm>
#include <vector>

#include "base/strutil.h"
#include "platform/console.h"

namespace tui {

namespace {

using platform::Cell;
using platform::MakeCell;
using platform::TheConsole;

// The screen stack holds at most this many saved screens; pushes beyond it
// are not saved but counted, so that the matching pops stay paired.
constexpr size_t kScreenStackDepth = 100;

struct ScreenStack {
  std::vector<std::vector<Cell>> entries;
  // Above 0 only while entries is full, since a pop takes from this count before it touches
  // entries.
  int overflow = 0;
};

ScreenStack& Stack() {
  static ScreenStack stack;
  return stack;
}

// The painters of what the screen shows (see RelayoutScreen).
struct LayerRecord {
  const ScreenLayer* owner;
  std::function<void()> paint;
  int depth;                     // ScreenDepth() when it was made
  std::function<void()> status;  // the status line over it, if one was written
};

struct Scene {
  std::function<void()> backdrop;
  std::function<void()> backdropStatus;
  std::vector<LayerRecord> layers;
  bool repainting = false;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// Writes cell `index` of the buffer when it lies inside it.
void PutCell(long index, Cell cell) {
  auto& con = TheConsole();
  if (index >= 0 && static_cast<size_t>(index) < con.CellCount()) con.Cells()[index] = cell;
}

}  // namespace

namespace {

ScreenLayout& MutableLayout() {
  static ScreenLayout layout;
  return layout;
}

}  // namespace

const ScreenLayout& Layout() {
  return MutableLayout();
}

void SetCentringSwitchesForTest(bool rows, bool columns) {
  MutableLayout().RowCentring = rows;
  MutableLayout().ColCentring = columns;
}

uint8_t ScreenCol(uint8_t col) {
  const auto& l = Layout();
  return l.ColCentring ? static_cast<uint8_t>(col + l.ColOffset) : col;
}

uint8_t ScreenRow(uint8_t row) {
  const auto& l = Layout();
  // The sum is cut to 8 bits, which lets an offset act as a negative one: with offset 254, row 5
  // gives 259, stored as 3.
  return l.RowCentring ? static_cast<uint8_t>(row + l.RowOffset) : row;
}

// Works on the live switches alone and leaves the saved ones that SetCentring uses untouched.
ScopedCentring::ScopedCentring(Axes axes)
    : axes_(axes), rows_(Layout().RowCentring), columns_(Layout().ColCentring) {
  if (axes_ & kRows) MutableLayout().RowCentring = false;
  if (axes_ & kColumns) MutableLayout().ColCentring = false;
}

ScopedCentring::~ScopedCentring() {
  if (axes_ & kRows) MutableLayout().RowCentring = rows_;
  if (axes_ & kColumns) MutableLayout().ColCentring = columns_;
}

void InitToolkit() {
  // Record files are opened for reading and writing without a sharing
  // restriction by the platform's file layer itself.
  SetInputColors(0x0F, 0x1F);
  Stack().entries.clear();
  Stack().overflow = 0;

  TheScene() = Scene{};

  auto& con = TheConsole();
  auto& l = MutableLayout();
  l = LayoutFor(con.Width(), con.Height());
  l.BufferSize = static_cast<uint32_t>(con.CellCount() * 2);
  l.IsColor = !con.IsMono();
  con.SetResizeHandler(RelayoutScreen);
}

void SetBackdrop(std::function<void()> paint) {
  TheScene().backdrop = std::move(paint);
}

ScreenLayer::ScreenLayer(std::function<void()> paint) {
  TheScene().layers.push_back(LayerRecord{this, std::move(paint), ScreenDepth(), {}});
}

ScreenLayer::~ScreenLayer() {
  auto& layers = TheScene().layers;
  layers.erase(std::remove_if(layers.begin(), layers.end(),
                              [this](const LayerRecord& r) { return r.owner == this; }),
               layers.end());
}

void NoteStatusLine(std::function<void()> repaint) {
  Scene& scene = TheScene();
  if (scene.repainting) return;
  (scene.layers.empty() ? scene.backdropStatus : scene.layers.back().status) = std::move(repaint);
}

void RelayoutScreen() {
  auto& con = TheConsole();
  auto& l = MutableLayout();
  const ScreenLayout before = LayoutFor(l.Columns, l.Rows);
  const ScreenLayout now = LayoutFor(con.Width(), con.Height());
  // A switch as the size set it follows the new size; one turned off on
  // purpose (a box keeps the rows off while it waits) stays off.
  const auto follow = [](bool v, bool was, bool is) { return v == was ? is : v; };
  const bool rows = follow(l.RowCentring, before.RowCentring, now.RowCentring);
  const bool savedRows = follow(l.SavedRowCentring, before.RowCentring, now.RowCentring);
  const bool columns = follow(l.ColCentring, before.ColCentring, now.ColCentring);
  const bool savedColumns = follow(l.SavedColCentring, before.ColCentring, now.ColCentring);
  const int oldWidth = l.Columns, oldHeight = l.Rows;
  const bool color = l.IsColor;
  l = now;
  l.BufferSize = static_cast<uint32_t>(con.CellCount() * 2);
  l.IsColor = color;

  // The saved screens take the new size (what fits stays); those of the
  // layers are drawn anew below.
  ScreenStack& st = Stack();
  const int w = con.Width(), h = con.Height();
  const Cell blank = MakeCell(' ', 0x07);
  for (auto& entry : st.entries) {
    std::vector<Cell> cells(con.CellCount(), blank);
    for (int r = 0; r < std::min(h, oldHeight); ++r)
      for (int c = 0; c < std::min(w, oldWidth); ++c) {
        const size_t from = static_cast<size_t>(r) * oldWidth + c;
        if (from < entry.size()) cells[static_cast<size_t>(r) * w + c] = entry[from];
      }
    entry.swap(cells);
  }

  Scene& scene = TheScene();
  scene.repainting = true;
  const auto natural = [&] {
    l.RowCentring = l.SavedRowCentring = now.RowCentring;
    l.ColCentring = l.SavedColCentring = now.ColCentring;
  };
  std::fill(con.Cells(), con.Cells() + con.CellCount(), blank);
  natural();
  if (scene.backdrop) scene.backdrop();
  if (scene.backdropStatus) scene.backdropStatus();
  // A painter may open or close nothing, but the list is copied so that
  // one that did could not pull it from under the loop.
  const std::vector<LayerRecord> layers = scene.layers;
  for (const LayerRecord& layer : layers) {
    const size_t saved = static_cast<size_t>(layer.depth) - 1;
    if (layer.depth >= 1 && st.overflow == 0 && saved < st.entries.size())
      st.entries[saved].assign(con.Cells(), con.Cells() + con.CellCount());
    natural();
    if (layer.paint) layer.paint();
    if (layer.status) layer.status();
  }
  scene.repainting = false;
  l.RowCentring = rows;
  l.SavedRowCentring = savedRows;
  l.ColCentring = columns;
  l.SavedColCentring = savedColumns;
  con.Refresh(true);
}

ScreenLayout LayoutFor(int columns, int rows) {
  ScreenLayout l;
  l.Rows = static_cast<uint8_t>(rows);
  l.Columns = static_cast<uint8_t>(columns);
  l.BufferSize = static_cast<uint32_t>(rows * columns * 2);
  // Live and saved switch start equal, so a SetCentring call with true before any with false
  // changes nothing. 50 rows give an offset of 12.
  l.RowCentring = l.SavedRowCentring = rows != 25;
  l.RowOffset = rows != 25 ? static_cast<uint8_t>((rows - 25) / 2) : 0;
  l.ColCentring = l.SavedColCentring = columns > 80;
  // Unlike the rows, a console below 80 columns gets no negative offset; 132 columns give 26.
  l.ColOffset = columns > 80 ? static_cast<uint8_t>((columns - 80) / 2) : 0;
  return l;
}

void SetWindowColors(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, uint8_t c5, uint8_t c6,
                     uint8_t status, uint8_t statusHigh) {
  // Starts from the current scheme because SetColors replaces all of it; the box and input colours
  // would otherwise be lost.
  ColorScheme s = Colors();
  const uint8_t window[6] = {c1, c2, c3, c4, c5, c6};
  std::copy(window, window + 6, s.Window);
  s.Status = status;
  s.StatusHigh = statusHigh;
  SetColors(s);
}

void SetBoxColors(uint8_t box, uint8_t selectedButton, uint8_t button, uint8_t text) {
  ColorScheme s = Colors();
  s.Box = box;
  s.BoxSelectedButton = selectedButton;
  s.BoxButton = button;
  s.BoxText = text;
  SetColors(s);
}

void SetInputColors(uint8_t input, uint8_t done) {
  ColorScheme s = Colors();
  s.Input = input;
  s.InputDone = done;
  SetColors(s);
}

// There is one saved slot per axis, not a stack: a second false in a row stores the already
// cleared switch, so each false needs its true before the next. BoxRun passes (false, true) to
// stop centring rows, which it computes from the real screen height, while columns get their saved
// switch back.
void SetCentring(bool rows, bool columns) {
  auto& l = MutableLayout();
  if (rows) {
    l.RowCentring = l.SavedRowCentring;
  } else {
    l.SavedRowCentring = l.RowCentring;
    l.RowCentring = false;
  }
  if (columns) {
    l.ColCentring = l.SavedColCentring;
  } else {
    l.SavedColCentring = l.ColCentring;
    l.ColCentring = false;
  }
}

void PutText(uint8_t col, uint8_t row, uint8_t attr, uint8_t width, std::string_view text) {
  auto& con = TheConsole();
  text = text.substr(0, platform::kMaxText);
  const int columns = con.Width();
  // Width 0 makes this 0, which the tests below take as no limit.
  const int limit = std::min<int>(width, columns);
  const uint8_t c = ScreenCol(col);
  const uint8_t r = ScreenRow(row);
  // Row or column 0 (reachable through the 8-bit offsets) lies before the
  // buffer; such cells are dropped, never written.
  const long start = (static_cast<long>(r) - 1) * columns + (static_cast<long>(c) - 1);
  const long end = static_cast<long>(con.CellCount());
  uint8_t cur = attr;
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == static_cast<uint8_t>(kColorSwitch)) {
      if (i + 1 >= text.size()) break;
      cur = static_cast<uint8_t>(text[++i]);
      continue;
    }
    if (limit > 0 && count >= limit) break;
    // Indexes run straight through the buffer, so text of width 0 that passes the right edge
    // continues on the next row until the buffer ends.
    if (start + count >= end) break;
    PutCell(start + count, MakeCell(b, cur));
    ++count;
  }
  // An empty text with a width comes straight here, which is how BoxRun paints its background.
  while (limit > 0 && count < limit && start + count < end) {
    PutCell(start + count, MakeCell(' ', cur));
    ++count;
  }
  con.Refresh(false);
}

void WriteText(uint8_t col, uint8_t row, uint8_t attr, uint8_t width, std::string_view text) {
  auto& con = TheConsole();
  text = text.substr(0, platform::kMaxText);
  const uint8_t c = ScreenCol(col);
  const uint8_t r = ScreenRow(row);
  con.GotoXY(c, r);
  con.SetTextAttr(attr);
  int count = 0;
  auto full = [&] { return width > 0 && count >= width; };
  size_t i = 0;
  while (i < text.size() && !full()) {
    size_t j = text.find(kColorSwitch, i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view piece = text.substr(i, j - i);
    // With width 10 and 7 characters written, at most 3 of this piece go out.
    if (width > 0) piece = piece.substr(0, static_cast<size_t>(width - count));
    if (!piece.empty()) con.Write(piece);
    count += static_cast<int>(piece.size());
    // Once the width is used up the next switch is not applied, so the text attribute stays that
    // of the last character written.
    if (j + 1 >= text.size() || full()) break;  // end, or a switch without its attribute
    con.SetTextAttr(static_cast<uint8_t>(text[j + 1]));
    i = j + 2;
  }
  if (width > 0 && count < width) con.Write(std::string(static_cast<size_t>(width - count), ' '));
  con.GotoXY(c, r);
}

void FillScreen(uint8_t ch, uint8_t attr) {
  auto& con = TheConsole();
  std::fill(con.Cells(), con.Cells() + con.CellCount(), MakeCell(ch, attr));
  con.Refresh(true);
}

void PushScreen() {
  auto& st = Stack();
  if (st.entries.size() >= kScreenStackDepth) {
    ++st.overflow;
    return;
  }
  const auto& con = TheConsole();
  st.entries.emplace_back(con.Cells(), con.Cells() + con.CellCount());
}

void PopScreen() {
  auto& st = Stack();
  // Pushes beyond the depth are the latest ones, so their pops come first and leave the screen as
  // it is.
  if (st.overflow > 0) {
    --st.overflow;
    return;
  }
  if (st.entries.empty()) return;
  auto& con = TheConsole();
  const auto& top = st.entries.back();
  // Taking the smaller size keeps the copy inside both buffers if the cell counts differ. It has
  // to come before pop_back, which destroys the entry that top refers to.
  std::copy_n(top.begin(), std::min(top.size(), con.CellCount()), con.Cells());
  st.entries.pop_back();
  con.Refresh(true);
}

int ScreenDepth() {
  return static_cast<int>(Stack().entries.size()) + Stack().overflow;
}

void ScrollRows(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, bool down) {
  auto& con = TheConsole();
  const int w = con.Width();
  const int h = con.Height();
  std::vector<Cell> block(con.Cells(), con.Cells() + con.CellCount());
  const int c1 = std::max<int>(x1, 1);
  const int c2 = std::min<int>(x2, w);
  const int r1 = std::max<int>(y1, 1);
  const int r2 = std::min<int>(y2, h);
  auto segment = [&](int row) { return block.begin() + (row - 1) * w + (c1 - 1); };
  if (c1 <= c2 && r1 <= r2) {
    if (!down) {
      // Each row takes the one below; a last row without one keeps its cells.
      for (int r = r1; r <= r2 && r < h; ++r) std::copy_n(segment(r + 1), c2 - c1 + 1, segment(r));
    } else {
      // Runs from the bottom up so that each row is read before it is overwritten: for rows 5 to
      // 8, 8 takes 7, 7 takes 6, 6 takes 5, and row 5 keeps its cells.
      for (int r = r2; r >= r1 + 1; --r) std::copy_n(segment(r - 1), c2 - c1 + 1, segment(r));
    }
  }
  std::copy(block.begin(), block.end(), con.Cells());
  con.Refresh(true);
}

void CursorOff() {
  TheConsole().SetCursorShape(platform::CursorShape::Hidden);
}
void CursorOn() {
  TheConsole().SetCursorShape(platform::CursorShape::Underline);
}

void SetCursorBig(bool on) {
  TheConsole().SetCursorShape(on ? platform::CursorShape::Block : platform::CursorShape::Hidden);
}

void SetCursorHalf(bool on) {
  TheConsole().SetCursorShape(on ? platform::CursorShape::HalfBlock
                                 : platform::CursorShape::Underline);
}

void DiscardKeys() {
  auto& con = TheConsole();
  while (con.KeyPressed()) con.ReadKey();
}

}  // namespace tui
