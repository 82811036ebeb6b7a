// The screen laid out again when the console changes size while a dialog
// waits: the backdrop at the new size, the open menu and box where the same
// rules place them on it, with their shadows and selections, the status
// line on the new last row, and the screens saved under them drawn anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"
#include "tui/frame.h"
#include "tui/menu.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"
#include "tui/statusline.h"

namespace tui {
namespace {

using keys::Ext;
using platform::Cell;
using platform::CellAttr;
using platform::CellChar;

class RelayoutTest : public ::testing::Test {
  ScopedSettings keep_;
};

// A picture of w x h cells.
struct Picture {
  std::vector<Cell> cells;
  int w = 0, h = 0;
  Cell At(int col, int row) const { return cells.at(static_cast<size_t>(row - 1) * w + col - 1); }
  uint8_t Char(int col, int row) const { return CellChar(At(col, row)); }
  uint8_t Attr(int col, int row) const { return CellAttr(At(col, row)); }
  std::string Text(int row, int c1, int c2) const {
    std::string s;
    for (int c = c1; c <= c2; ++c) s += static_cast<char>(Char(c, row));
    return s;
  }
};

Picture Shown(const std::vector<Cell>& wait, int w) {
  return Picture{wait, w, static_cast<int>(wait.size()) / w};
}
Picture Now() {
  const auto& con = platform::TheConsole();
  return Picture{std::vector<Cell>(con.Cells(), con.Cells() + con.CellCount()), con.Width(),
                 con.Height()};
}

// The backdrop: shade blocks, the first row marked 'H' across the width.
void Backdrop() {
  FillScreen(0xB1, 0x07);
  const ScopedCentring onTheScreen(ScopedCentring::kBoth);
  PutText(1, 1, 0x71, static_cast<uint8_t>(platform::TheConsole().Width()), std::string(255, 'H'));
}

platform::MemoryDevice& Screen(int w, int h) {
  auto& dev = platform::UseMemoryConsole(w, h);
  InitToolkit();
  SelectBoxCharsFor(1252);
  SetWindowColors(0x0B, 0x01, 0x1E, 0x71, 0x07, 0x03, 0x07, 0x0E);
  SetBoxColors(0x70, 0x1E, 0x10, 0x70);
  Backdrop();
  SetBackdrop(Backdrop);
  dev.recordWaits = true;
  return dev;
}

void YesNo(MessageBox& box) {
  BoxInit(box, MakeCharSet({keys::kEnter, keys::kEsc}));
  BoxAddLine(box, "Do you want to update the TOLVEN version 4.33/5.x/6.x");
  BoxAddButton(box, "Yes");
  BoxAddButton(box, "No");
}

int Dx(int w) {
  return w > 80 ? (w - 80) / 2 : 0;
}
int Dy(int h) {
  return h != 25 ? (h - 25) / 2 : 0;
}

// The box as BoxLayout places it on w x h: frame, fill, shadow, the
// buttons with the selection on `selected`.
void ExpectBox(const Picture& p, const MessageBox& box, int selected) {
  const BoxGeometry g = BoxLayout(box, p.h);
  const int x1 = g.X1 + Dx(p.w), x2 = g.X2 + Dx(p.w);
  const BoxCharSet& bc = BoxChars();
  EXPECT_EQ(p.Char(x1, g.Y1), bc.TopLeft);
  EXPECT_EQ(p.Char(x2, g.Y1), bc.TopRight);
  EXPECT_EQ(p.Char(x1, g.Y2), bc.BottomLeft);
  EXPECT_EQ(p.Char(x2, g.Y2), bc.BottomRight);
  EXPECT_EQ(p.Attr(x1 + 1, g.Y1 + 1), box.BoxColor);
  // The shadow: right of the frame and below it, the shade kept.
  EXPECT_EQ(p.At(x2 + 1, g.Y1 + 1), platform::MakeCell(0xB1, kShadowAttr));
  EXPECT_EQ(p.Attr(x1 + 2, g.Y2 + 1), kShadowAttr);
  EXPECT_EQ(p.Attr(x1 + 1, g.Y2 + 1), 0x07);
  for (int i = 1; i <= static_cast<int>(box.Buttons.size()); ++i) {
    const int start = x1 + 1 + g.ButtonWidth * (i - 1) + g.Gap * i;
    EXPECT_EQ(p.Attr(start, g.Y2 - 2), i == selected ? box.SelectedColor : box.ButtonColor)
        << "button " << i;
    EXPECT_EQ(p.Char(start + g.ButtonWidth, g.Y2 - 2), 0xDC) << "button " << i;
  }
}

// The backdrop across the whole of w x h.
void ExpectBackdrop(const Picture& p) {
  EXPECT_EQ(p.Text(1, 1, p.w), std::string(static_cast<size_t>(p.w), 'H'));
  EXPECT_EQ(p.At(p.w, p.h - 1), platform::MakeCell(0xB1, 0x07));
  EXPECT_EQ(p.At(1, p.h - 1), platform::MakeCell(0xB1, 0x07));
}

TEST_F(RelayoutTest, BoxAtEachSizeKeepsItsSelection) {
  const struct {
    int w0, h0, w1, h1;
  } cases[] = {{80, 25, 120, 40}, {120, 40, 80, 25}, {100, 30, 80, 16}, {80, 16, 255, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w0) + "x" + std::to_string(c.h0) + " to " + std::to_string(c.w1) +
                 "x" + std::to_string(c.h1));
    auto& dev = Screen(c.w0, c.h0);
    MessageBox box;
    YesNo(box);
    dev.PushKey(keys::kTab);  // to "No"
    dev.PushResize(c.w1, c.h1);
    dev.PushKey(keys::kEnter);
    EXPECT_EQ(BoxRun(box), 'N');  // the selection stayed on "No"
    ASSERT_EQ(dev.waits.size(), 3u);
    const Picture before = Shown(dev.waits[1], c.w0);
    const Picture after = Shown(dev.waits[2], c.w1);
    ASSERT_EQ(after.h, c.h1);
    ExpectBox(before, box, 2);
    ExpectBackdrop(after);
    ExpectBox(after, box, 2);
    // The box gone, the screen under it is the backdrop at the new size.
    const Picture end = Now();
    EXPECT_EQ(end.w, c.w1);
    ExpectBackdrop(end);
    const BoxGeometry g = BoxLayout(box, c.h1);
    EXPECT_EQ(end.At(g.X1 + Dx(c.w1), g.Y1), platform::MakeCell(0xB1, 0x07));
    // The switches follow the new size once the box is closed.
    EXPECT_EQ(Layout().RowCentring, c.h1 != 25);
    EXPECT_EQ(Layout().ColCentring, c.w1 > 80);
    EXPECT_EQ(Layout().ColOffset, Dx(c.w1));
    EXPECT_EQ(static_cast<int8_t>(Layout().RowOffset), Dy(c.h1));
    EXPECT_EQ(Layout().Rows, c.h1);
    EXPECT_EQ(Layout().Columns, c.w1);
  }
}

// The program's menu shape: five items, help lines on the status line.
std::unique_ptr<TMenu> FiveItems() {
  auto m = std::make_unique<TMenu>();
  m->Init(31, 11, 53, 19, "Convert -> 6.01");
  const char* texts[] = {"Convert Magicfile names", "Convert Hatch entries",
                         "Convert File Manager entries", "Convert Group entries",
                         "Convert Node entries"};
  uint8_t dy = 2;
  for (const char* t : texts) m->AddItem(2, dy++, t, std::string("help: ") + t, 0);
  m->CentreMenu();
  return m;
}

void ExpectMenu(const Picture& p, const TMenu& m, int selected, bool active) {
  const int dx = Dx(p.w), dy = Dy(p.h);
  const BoxCharSet& bc = BoxChars();
  EXPECT_EQ(p.Char(m.X1 + dx, m.Y1 + dy), bc.TopLeft);
  EXPECT_EQ(p.Char(m.X2 + dx, m.Y2 + dy), bc.BottomRight);
  EXPECT_EQ(p.Attr(m.X1 + dx, m.Y1 + dy), active ? m.Color(1) : m.Color(2));
  EXPECT_EQ(p.Attr(m.X2 + dx + 1, m.Y1 + dy + 1), kShadowAttr);
  for (int i = 1; i <= m.ItemCount(); ++i) {
    const MenuItem& it = *m.Items[static_cast<size_t>(i - 1)];
    EXPECT_EQ(p.Text(it.Row + dy, it.Column + dx, it.Column + dx + 6), "Convert");
    EXPECT_EQ(p.Attr(it.Column + dx, it.Row + dy), i == selected ? m.Color(4) : m.Color(5))
        << "item " << i;
  }
}

TEST_F(RelayoutTest, MenuAtEachSizeWithItsBarAndHelpLine) {
  auto& dev = Screen(80, 25);
  auto m = FiveItems();
  m->Open();
  uint8_t selection = 1;
  dev.PushKey(Ext(keys::kDown));
  dev.PushResize(120, 40);
  dev.PushResize(100, 30);
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(m->Run(selection), 2);
  ASSERT_EQ(dev.waits.size(), 4u);
  for (const auto& [wait, w] : {std::pair{2, 120}, std::pair{3, 100}}) {
    SCOPED_TRACE(w);
    const Picture p = Shown(dev.waits[static_cast<size_t>(wait)], w);
    ExpectBackdrop(p);
    ExpectMenu(p, *m, 2, true);
    EXPECT_EQ(p.Text(p.h, 1, 27), "help: Convert Hatch entries");
    EXPECT_EQ(p.Text(p.h, 28, p.w), std::string(static_cast<size_t>(p.w - 27), ' '));
  }
  m->Done();
  ExpectBackdrop(Now());
}

// A box over the inactive menu, the status line written while the menu was
// inactive: at the new size the box waits over the menu and the status
// line; once it closes, they stand as they were, at the new size.
TEST_F(RelayoutTest, BoxOverTheMenuAndTheStatusLine) {
  auto& dev = Screen(80, 25);
  auto m = FiveItems();
  m->Open();
  uint8_t selection = 1;
  dev.PushKey(Ext(keys::kDown));
  dev.PushKey(keys::kEnter);
  EXPECT_EQ(m->Run(selection), 2);
  m->Hide();
  StatusLine("Converting ~HATCH.TVN~, please wait", 0x07, 0x0E);
  MessageBox box;
  BoxInit(box, MakeCharSet({keys::kEnter, keys::kEsc}));
  BoxAddLine(box, "Update procedure completed");
  BoxAddButton(box, "Ok");
  dev.waits.clear();
  dev.PushResize(120, 40);
  dev.PushKey(keys::kEnter);
  BoxRun(box);
  ASSERT_EQ(dev.waits.size(), 2u);
  const Picture waiting = Shown(dev.waits[1], 120);
  ExpectBox(waiting, box, 1);
  EXPECT_EQ(waiting.Text(40, 1, 33), "Converting HATCH.TVN, please wait");
  EXPECT_EQ(waiting.Attr(12, 40), 0x0E);
  const Picture after = Now();
  ExpectBackdrop(after);
  ExpectMenu(after, *m, 0, false);
  EXPECT_EQ(after.Text(40, 1, 33), "Converting HATCH.TVN, please wait");
  // The menu back: bar and help line at the new size; closed, the screen
  // saved when it opened, drawn anew at the new size.
  m->Show();
  dev.PushKey(keys::kEsc);
  m->Run(selection);
  EXPECT_EQ(Now().Text(40, 1, 27), "help: Convert Hatch entries");
  m->Done();
  ExpectBackdrop(Now());
}

// Without a handler (a console used without the toolkit) the buffer keeps
// what fits of it, at the top left.
TEST_F(RelayoutTest, WithoutTheToolkitTheCellsThatFitStay) {
  auto& dev = platform::UseMemoryConsole(10, 3);
  auto& con = platform::TheConsole();
  con.SetResizeHandler(nullptr);
  con.GotoXY(1, 1);
  con.Write("abcdefghij");
  con.GotoXY(9, 3);
  dev.PushResize(4, 2);
  dev.PushKey('x');
  EXPECT_EQ(con.ReadKey(), 'x');
  EXPECT_EQ(con.Width(), 4);
  EXPECT_EQ(con.Height(), 2);
  EXPECT_EQ(platform::RowBytes(con, 1), "abcd");
  EXPECT_EQ(con.WhereX(), 4);
  EXPECT_EQ(con.WhereY(), 2);
  dev.PushResize(6, 4);
  dev.PushKey('y');
  EXPECT_EQ(con.ReadKey(), 'y');
  EXPECT_EQ(platform::RowBytes(con, 1), "abcd  ");
  EXPECT_EQ(platform::RowBytes(con, 4), "      ");
}

}  // namespace
}  // namespace tui
