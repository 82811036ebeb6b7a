// Fuzz target: the message box and the menu list on a console of any size,
// with any texts, counts, colours and keys.
//
// A small model of each dialog's selection, written from the behaviour the
// dialogs must have, predicts the exact result of the key script and how
// many of its keys the dialog reads:
//   - box: the selection starts on button 1; Tab and Right select the next
//     button, Shift-Tab and Left the previous one, with wrap-around; a key
//     (upper-cased a to z; an extended key as its code) ends the box when it
//     is Enter, which gives the first character of the selected button (13
//     without buttons or for an empty text), or a member of the key set (the
//     keys given plus each button's first character), which it gives as is;
//   - menu: the selection starts on the given item (0: the last, beyond the
//     count: the first); Down and Tab go to the next item in the same column
//     (else the next item), Up and Shift-Tab to the nearest earlier one in
//     the same column (else the item before), Left and Right to the nearest
//     item on the same row (else nowhere), Home and PgUp to item 1, End and
//     PgDn to the last item, with wrap-around; Enter, "=" and F3 end with the
//     selected item, Esc with 0, F9 and F10 with 254 and 255 when the
//     function-key exit is on. A menu without items answers 0 at once.
// Besides: nothing is written outside the screen buffer (AddressSanitizer
// watches the exact buffer), each dialog leaves the screen as it found it
// and the screen depth unchanged, and on a screen of at least 80 x 25 a box
// changes nothing outside its frame and shadow while it waits.
// Input: width, height, then a dialog kind and its parameters, then keys.
#include <cstring>
#include <string>
#include <vector>

#include "base/keys.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "tui/charset.h"
#include "tui/menu.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace {

// A key script: each key is a plain byte or an extended code.
struct Key {
  bool ext;
  uint8_t code;
};

std::vector<Key> ReadKeys(fuzz::Input& in) {
  std::vector<Key> keys;
  for (int i = in.Byte(); i > 0 && !in.Empty(); --i) {
    const uint8_t b = in.Byte();
    if (b == 0)
      keys.push_back({true, in.Byte()});
    else
      keys.push_back({false, b});
  }
  return keys;
}

void Push(platform::MemoryDevice& dev, const std::vector<Key>& keys) {
  for (const Key& k : keys) dev.PushKey(k.ext ? keys::Ext(k.code) : k.code);
}

uint8_t UpperAz(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// The box model: the result and the number of keys read.
struct Outcome {
  uint8_t result;
  size_t used;
};

Outcome ModelBox(const std::vector<std::string>& buttons, const tui::CharSet& given,
                 const std::vector<Key>& script) {
  tui::CharSet set = given;
  for (const std::string& b : buttons)
    if (!b.empty()) set.set(static_cast<uint8_t>(b[0]));
  const int k = static_cast<int>(buttons.size());
  int sel = 1;
  for (size_t i = 0; i < script.size(); ++i) {
    const uint8_t code = script[i].ext ? script[i].code : UpperAz(script[i].code);
    int step = 0;
    if (script[i].ext && (code == keys::kShiftTab || code == keys::kLeft)) step = -1;
    if (script[i].ext && code == keys::kRight) step = 1;
    if (!script[i].ext && code == keys::kTab) step = 1;
    if (step != 0 && k > 0) {
      sel += step;
      if (sel < 1) sel = k;
      if (sel > k) sel = 1;
    }
    if (code == keys::kEnter) {
      const std::string* b = k > 0 ? &buttons[static_cast<size_t>(sel - 1)] : nullptr;
      return {(b && !b->empty()) ? static_cast<uint8_t>((*b)[0]) : keys::kEnter, i + 1};
    }
    if (set.test(code)) return {code, i + 1};
  }
  FUZZ_CHECK(!"a box script ends in Enter");
  return {0, 0};
}

struct MenuModelItem {
  uint8_t col, row;
};

Outcome ModelMenu(const std::vector<MenuModelItem>& items, bool fkeyExit, uint8_t selection,
                  const std::vector<Key>& script) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return {0, 0};
  int sel = selection > n ? 1 : selection == 0 ? n : selection;
  auto col = [&](int i) { return items[static_cast<size_t>(i - 1)].col; };
  auto row = [&](int i) { return items[static_cast<size_t>(i - 1)].row; };
  for (size_t i = 0; i < script.size(); ++i) {
    const bool ext = script[i].ext;
    const uint8_t code = script[i].code;
    uint8_t ending = 0;
    if (ext || code == keys::kTab) {
      const uint8_t move = ext ? code : keys::kDown;
      int to = sel;
      switch (move) {
        case keys::kDown:
          to = sel + 1;
          for (int j = n; j > sel; --j)
            if (col(j) == col(sel)) to = j;
          break;
        case keys::kUp:
        case keys::kShiftTab:
          to = sel - 1;
          for (int j = 1; j < sel; ++j)
            if (col(j) == col(sel)) to = j;
          break;
        case keys::kLeft:
          for (int j = 1; j < sel; ++j)
            if (row(j) == row(sel)) to = j;
          break;
        case keys::kRight:
          for (int j = n; j > sel; --j)
            if (row(j) == row(sel)) to = j;
          break;
        case keys::kHome:
        case keys::kPgUp:
          to = 1;
          break;
        case keys::kEnd:
        case keys::kPgDn:
          to = n;
          break;
        case keys::kF9:
        case keys::kF10:
          if (fkeyExit) ending = move == keys::kF9 ? tui::kMenuF9 : tui::kMenuF10;
          break;
        default:
          break;
      }
      sel = to > n ? 1 : to < 1 ? n : to;
    }
    if (code == keys::kEsc) return {tui::kMenuEsc, i + 1};
    if (ending != 0) return {ending, i + 1};
    if (code == keys::kEnter || code == 61) return {static_cast<uint8_t>(sel), i + 1};
  }
  return {tui::kMenuEsc, script.size()};  // the console answers Esc once the keys run out
}

// SameOutside(): true when `shown` equals `before` outside the rectangle of
// columns x1..x2 and rows y1..y2 (1-based, clipped to the screen).
bool SameOutside(const platform::Cell* shown, const platform::Cell* before, int width, int height,
                 int x1, int x2, int y1, int y2) {
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(platform::Cell);
  if (std::memcmp(shown, before, rowBytes * static_cast<size_t>(height)) == 0) return true;
  const int left = std::max(0, std::min(width, x1 - 1));  // cells left of the rectangle
  const int right = std::max(left, std::min(width, x2));  // first cell right of it
  for (int r = 1; r <= height; ++r) {
    const size_t at = static_cast<size_t>(r - 1) * static_cast<size_t>(width);
    if (r < y1 || r > y2) {
      if (std::memcmp(shown + at, before + at, rowBytes) != 0) return false;
      continue;
    }
    if (std::memcmp(shown + at, before + at, static_cast<size_t>(left) * sizeof(platform::Cell)))
      return false;
    if (std::memcmp(shown + at + right, before + at + right,
                    static_cast<size_t>(width - right) * sizeof(platform::Cell)))
      return false;
  }
  return true;
}

void RunBox(platform::MemoryDevice& dev, fuzz::Input& in) {
  tui::MessageBox box;
  tui::CharSet keySet;
  for (int i = in.Byte() % 4; i > 0; --i) keySet.set(in.Byte());
  tui::BoxInit(box, keySet);
  box.Alignment = in.Byte() % 4;
  for (int i = in.Byte() % 20; i > 0; --i) tui::BoxAddLine(box, in.Text());
  std::vector<std::string> buttons;  // as the box must keep them
  for (int i = in.Byte() % 8; i > 0; --i) {
    const std::string text = in.Text();
    tui::BoxAddButton(box, text);
    if (buttons.size() < 5) buttons.push_back(text.substr(0, 25));
  }
  FUZZ_CHECK(box.Buttons == buttons);
  std::vector<Key> script = ReadKeys(in);
  script.push_back({false, keys::kEnter});  // Enter ends every box
  Push(dev, script);
  const Outcome want = ModelBox(buttons, keySet, script);

  platform::Console& con = platform::TheConsole();
  const std::vector<platform::Cell> before(con.Cells(), con.Cells() + con.CellCount());
  const tui::BoxGeometry g = tui::BoxLayout(box, con.Height());
  const bool watch = con.Width() >= 80 && con.Height() >= 25;
  dev.waits.clear();
  dev.recordWaits = watch;
  const uint8_t r = tui::BoxRun(box);
  dev.recordWaits = false;

  if (r != want.result || script.size() - dev.PendingKeys() != want.used) {
    std::fprintf(stderr, "box: %d after %zu keys, expected %d after %zu (%zu buttons)\n", r,
                 script.size() - dev.PendingKeys(), want.result, want.used, buttons.size());
    FUZZ_CHECK(!"the box gives the model's result after the model's keys");
  }

  // On a screen of the 80 x 25 layout or larger, while the box waits,
  // nothing has changed outside its frame and shadow (one column right of
  // it, one row below it).
  if (watch) {
    const int x1 = tui::ScreenCol(static_cast<uint8_t>(g.X1));
    const int x2 = tui::ScreenCol(static_cast<uint8_t>(g.X2)) + 1;
    for (const std::vector<platform::Cell>& shown : dev.waits)
      if (!SameOutside(shown.data(), before.data(), con.Width(), con.Height(), x1, x2, g.Y1,
                       g.Y2 + 1)) {
        std::fprintf(stderr, "a cell changed outside the box (%d..%d, %d..%d)\n", x1, x2, g.Y1,
                     g.Y2 + 1);
        FUZZ_CHECK(!"a box draws only inside its frame and shadow");
      }
    dev.waits.clear();
  }
  tui::BoxDone(box);
}

void RunMenu(platform::MemoryDevice& dev, fuzz::Input& in) {
  tui::TMenu m;
  const uint8_t x1 = in.Byte(), y1 = in.Byte(), x2 = in.Byte(), y2 = in.Byte();
  m.Init(x1, y1, x2, y2, in.Text());
  const int items = in.Byte() % 110;
  std::vector<MenuModelItem> model;
  for (int i = 0; i < items; ++i) {
    const uint8_t dx = in.Byte(), dy = in.Byte();
    m.AddItem(dx, dy, in.Text(), in.Text(), in.Byte());
    if (model.size() < 100)
      model.push_back({static_cast<uint8_t>(x1 + dx), static_cast<uint8_t>(y1 + dy)});
  }
  FUZZ_CHECK(m.ItemCount() == static_cast<int>(model.size()));
  m.FunctionKeyExit = in.Byte() & 1;
  const uint8_t how = in.Byte();
  // Centring moves every item by the same amount, which keeps which items
  // share a column or a row.
  if (how & 1) m.CentreMenu();
  uint8_t selection = in.Byte();
  const std::vector<Key> script = ReadKeys(in);
  Push(dev, script);
  const Outcome want = ModelMenu(model, m.FunctionKeyExit, selection, script);

  m.Open();
  const uint8_t r = m.Run(selection);
  const size_t used = script.size() - dev.PendingKeys();
  if (r != want.result || used != want.used || selection != r) {
    std::fprintf(stderr, "menu: %d (selection %d) after %zu keys, expected %d after %zu\n", r,
                 selection, used, want.result, want.used);
    FUZZ_CHECK(!"the menu gives the model's result after the model's keys");
  }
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
  dev.ClearKeys();  // keys the dialog left unread must not outlive the run
  FUZZ_CHECK(tui::ScreenDepth() == depth);
  FUZZ_CHECK(std::memcmp(con.Cells(), before.data(), before.size() * sizeof(platform::Cell)) == 0);
  return 0;
}
