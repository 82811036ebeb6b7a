// Fuzz target: the message box and the menu list on a console of any size,
// with any texts, counts, colours and keys.
//
// Invariant: nothing is written outside the screen buffer (AddressSanitizer
// watches the exact buffer), each dialog returns (a box's script ends in
// Enter, a menu's in Esc), a box returns Enter, a member of its key set
// (an extended key as its code) or a button's first character, a menu
// an item number, 0, or 254/255 for F9/F10 with the function-key exit, and
// each dialog leaves the screen as it found it. On a screen of at least
// 80 x 25, a box changes nothing outside its frame and shadow while it
// waits.
// Input: width, height, then a dialog kind and its parameters, then keys.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tui/charset.h"
#include "tui/menu.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace {

void PushKeys(platform::MemoryDevice& dev, fuzz::Input& in) {
  for (int i = in.Byte(); i > 0 && !in.Empty(); --i) {
    const uint8_t b = in.Byte();
    dev.PushKey(b == 0 ? keys::Ext(in.Byte()) : b);
  }
}

void RunBox(platform::MemoryDevice& dev, fuzz::Input& in) {
  tui::MessageBox box;
  tui::CharSet keySet;
  for (int i = in.Byte() % 4; i > 0; --i) keySet.set(in.Byte());
  tui::BoxInit(box, keySet);
  box.Alignment = in.Byte() % 4;
  for (int i = in.Byte() % 20; i > 0; --i) tui::BoxAddLine(box, in.Text());
  for (int i = in.Byte() % 8; i > 0; --i) tui::BoxAddButton(box, in.Text());
  const tui::CharSet keysAfter = box.Keys;
  PushKeys(dev, in);
  // A box ends on Enter or its own keys; Esc (the key after the script)
  // ends it only when its key set holds Esc, so the script ends in Enter.
  dev.PushKey(keys::kEnter);
  platform::Console& con = platform::TheConsole();
  const std::vector<platform::Cell> before(con.Cells(), con.Cells() + con.CellCount());
  const tui::BoxGeometry g = tui::BoxLayout(box, con.Height());
  dev.waits.clear();
  dev.recordWaits = true;
  const uint8_t r = tui::BoxRun(box);
  dev.recordWaits = false;

  // On a screen of the 80 x 25 layout or larger, while the box waits,
  // nothing has changed outside its frame and shadow (one column right of
  // it, one row below it).
  if (con.Width() >= 80 && con.Height() >= 25) {
    const int x1 = tui::ScreenCol(static_cast<uint8_t>(g.X1));
    const int x2 = tui::ScreenCol(static_cast<uint8_t>(g.X2)) + 1;
    for (const std::vector<platform::Cell>& shown : dev.waits)
      for (int row = 1; row <= con.Height(); ++row)
        for (int col = 1; col <= con.Width(); ++col) {
          if (row >= g.Y1 && row <= g.Y2 + 1 && col >= x1 && col <= x2) continue;
          const size_t at = static_cast<size_t>(row - 1) * static_cast<size_t>(con.Width()) +
                            static_cast<size_t>(col - 1);
          if (shown[at] != before[at]) {
            std::fprintf(stderr, "cell (%d, %d) changed outside the box (%d..%d, %d..%d)\n", col,
                         row, x1, x2, g.Y1, g.Y2 + 1);
            FUZZ_CHECK(!"a box draws only inside its frame and shadow");
          }
        }
  }
  bool button = false;
  for (const std::string& b : box.Buttons) button |= !b.empty() && static_cast<uint8_t>(b[0]) == r;
  // Enter, a member of the key set (a typed letter upper-cased, an extended
  // key as its code), or the first character of a button.
  if (!(r == keys::kEnter || keysAfter.test(r) || button)) {
    std::fprintf(stderr, "box returned %d with %zu buttons\n", r, box.Buttons.size());
    FUZZ_CHECK(!"a box returns Enter, a key of its set or a button's letter");
  }
  tui::BoxDone(box);
}

void RunMenu(platform::MemoryDevice& dev, fuzz::Input& in) {
  tui::TMenu m;
  const uint8_t x1 = in.Byte(), y1 = in.Byte(), x2 = in.Byte(), y2 = in.Byte();
  m.Init(x1, y1, x2, y2, in.Text());
  const int items = in.Byte() % 110;
  for (int i = 0; i < items; ++i) {
    const uint8_t dx = in.Byte(), dy = in.Byte();
    m.AddItem(dx, dy, in.Text(), in.Text(), in.Byte());
  }
  m.FunctionKeyExit = in.Byte() & 1;
  const uint8_t how = in.Byte();
  if (how & 1) m.CentreMenu();
  uint8_t selection = in.Byte();
  PushKeys(dev, in);
  m.Open();
  const uint8_t r = m.Run(selection);
  FUZZ_CHECK(r == selection);
  FUZZ_CHECK(r <= m.ItemCount() ||
             (m.FunctionKeyExit && (r == tui::kMenuF9 || r == tui::kMenuF10)));
  if (how & 2) {
    m.Hide();
    m.Show();
  }
  m.Done();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int width = 1 + in.Byte() % 160;
  const int height = 1 + in.Byte() % 60;
  tui::ScopedSettings keep;
  platform::MemoryDevice& dev = platform::UseMemoryConsole(width, height, in.Byte() & 1);
  tui::InitToolkit();
  tui::FillScreen(0xB1, 0x07);

  platform::Console& con = platform::TheConsole();
  FUZZ_CHECK(con.CellCount() == static_cast<size_t>(width) * static_cast<size_t>(height));
  const std::vector<platform::Cell> before(con.Cells(), con.Cells() + con.CellCount());
  const int depth = tui::ScreenDepth();
  if (in.Byte() & 1)
    RunMenu(dev, in);
  else
    RunBox(dev, in);
  FUZZ_CHECK(tui::ScreenDepth() == depth);
  FUZZ_CHECK(std::vector<platform::Cell>(con.Cells(), con.Cells() + con.CellCount()) == before);
  return 0;
}
