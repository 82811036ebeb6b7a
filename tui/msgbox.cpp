#include "tui/msgbox.h"

#include <algorithm>

#include "base/keys.h"
#include "base/strutil.h"
#include "platform/console.h"
#include "tui/frame.h"
#include "tui/help.h"
#include "tui/keyevent.h"
#include "tui/screen.h"
#include "tui/settings.h"
#include "tui/shell.h"

namespace tui {

namespace {

// The widest line length that keeps an 11-column-wider box inside the
// 80-column layout (x1 = 1, x2 = 79).
constexpr int kWidestFittingLine = 68;

// The button's face: centred text in exactly `width` cells.
std::string Face(const std::string& text, int width) {
  const int len = std::min<int>(static_cast<int>(text.size()), width);
  std::string face(static_cast<size_t>((width - len) / 2), ' ');
  face += text.substr(0, static_cast<size_t>(len));
  face.resize(static_cast<size_t>(width), ' ');
  return face;
}

void Put(uint8_t col, uint8_t row, uint8_t attr, uint8_t width, std::string_view text,
         bool atCursor) {
  if (atCursor)
    WriteText(col, row, attr, width, text);
  else
    PutText(col, row, attr, width, text);
}

}  // namespace

void BoxInit(MessageBox& box, const CharSet& keys) {
  box = MessageBox{};
  box.Keys = keys;
  const ColorScheme& c = Colors();
  box.BoxColor = c.Box;
  box.SelectedColor = c.BoxSelectedButton;
  box.ButtonColor = c.BoxButton;
  box.TextColor = c.BoxText;
}

void BoxAddLine(MessageBox& box, std::string_view text) {
  if (box.Lines.size() >= kBoxMaxLines) return;
  text = text.substr(0, platform::kMaxText);
  box.Lines.emplace_back(text.substr(0, kBoxLineCapacity));
  box.LongestLine = std::max<uint8_t>(box.LongestLine, static_cast<uint8_t>(text.size()));
}

void BoxAddButton(MessageBox& box, std::string_view text) {
  if (box.Buttons.size() >= kBoxMaxButtons) return;
  text = text.substr(0, platform::kMaxText);
  box.Buttons.emplace_back(text.substr(0, kBoxButtonCapacity));
  box.LongestButton = std::max<uint8_t>(box.LongestButton, static_cast<uint8_t>(text.size()));
  if (!text.empty()) box.Keys.set(static_cast<uint8_t>(text[0]));
}

BoxGeometry BoxLayout(const MessageBox& box, int rows) {
  const int lines = static_cast<int>(box.Lines.size());
  const int buttons = static_cast<int>(box.Buttons.size());
  const int extra = buttons > 0 ? 6 : 4;
  int buttonWidth = box.LongestButton + 4;
  auto gap = [&](int lineWidth, int width) {
    return (lineWidth + 10 - width * buttons) / (buttons + 1);
  };
  // fits(): whether the buttons, laid out for this line width, neither
  // overlap nor run past the frame. A button is its face and the shadow to
  // its right (one column beside the face, the row below up to that
  // column), so the next face must start after that column (a gap of at
  // least 1 between buttons), the first face right of the frame's left
  // side (a gap of at least 0) and the last shadow left of its right side.
  auto fits = [&](int lineWidth, int width) {
    if (buttons == 0) return true;
    const int spacing = gap(lineWidth, width);
    return spacing >= (buttons > 1 ? 1 : 0) && (width + spacing) * buttons <= lineWidth + 8;
  };
  // The geometry is the longest line's. Only where that makes the buttons
  // overlap or run past the frame (short lines, several or wide buttons) is
  // the box widened, just enough, never beyond the 80-column layout; buttons
  // that still do not fit are narrowed.
  int lineWidth = std::min<int>(box.LongestLine, kWidestFittingLine);
  while (lineWidth < kWidestFittingLine && !fits(lineWidth, buttonWidth)) ++lineWidth;
  while (buttonWidth > 1 && !fits(lineWidth, buttonWidth)) --buttonWidth;
  BoxGeometry g{};
  g.X1 = (80 - (lineWidth + 10)) / 2;
  g.X2 = g.X1 + lineWidth + 10;
  g.Y1 = std::max(1, (rows - (lines + extra)) / 2);
  g.Y2 = g.Y1 + lines + extra - 1;
  g.ButtonWidth = buttonWidth;
  g.Gap = buttons > 0 ? gap(lineWidth, buttonWidth) : 0;
  return g;
}

uint8_t BoxRun(MessageBox& box) {
  SetCentring(false, true);
  if (FlushKeyboard()) DiscardKeys();
  PushScreen();

  auto& con = platform::TheConsole();
  const int lines = static_cast<int>(box.Lines.size());
  const int buttons = static_cast<int>(box.Buttons.size());
  const bool follow = CursorFollowOutput();
  auto u8 = [](int v) { return static_cast<uint8_t>(v); };
  int selection = 1;

  // The box is placed for the screen's height when it is drawn: after a
  // change of size it is drawn again, centred by the same rule. Its rows
  // are the real screen's whatever the switches say then.
  auto start = [&](const BoxGeometry& g, int i) {
    return g.X1 + 1 + g.ButtonWidth * (i - 1) + g.Gap * i;
  };
  auto drawFace = [&](int i, uint8_t attr, bool atCursor) {
    const ScopedCentring realRows(ScopedCentring::kRows);
    const BoxGeometry g = BoxLayout(box, con.Height());
    Put(u8(start(g, i)), u8(g.Y2 - 2), attr, u8(g.ButtonWidth),
        Face(box.Buttons[static_cast<size_t>(i - 1)], g.ButtonWidth), atCursor);
  };
  auto paint = [&] {
    const ScopedCentring realRows(ScopedCentring::kRows);
    const BoxGeometry g = BoxLayout(box, con.Height());
    const int inner = g.X2 - g.X1 - 10;  // the line width the layout is made for
    for (int row = g.Y1; row <= g.Y2; ++row)
      PutText(u8(g.X1), u8(row), box.BoxColor, u8(g.X2 - g.X1 + 1), "");
    DrawFrame(u8(g.X1), u8(g.Y1), u8(g.X2), u8(g.Y2), box.BoxColor);

    for (int i = 1; i <= lines; ++i) {
      const std::string& line = box.Lines[static_cast<size_t>(i - 1)];
      const int len = static_cast<int>(line.size());
      int col = g.X1 + 5;
      if (box.Alignment == 0) col += (inner - len) / 2;
      if (box.Alignment == 2) col += inner - len;
      Put(u8(std::max(col, g.X1 + 1)), u8(g.Y1 + 1 + i), box.TextColor, 0, line, follow);
    }

    const int buttonRow = g.Y2 - 2;
    const uint8_t shadow = box.BoxColor & 0xF0;
    for (int i = 1; i <= buttons; ++i) {
      drawFace(i, box.ButtonColor, false);
      PutText(u8(start(g, i) + g.ButtonWidth), u8(buttonRow), shadow, 0, "\xDC");
      PutText(u8(start(g, i) + 1), u8(buttonRow + 1), shadow, 0,
              std::string(static_cast<size_t>(g.ButtonWidth), '\xDF'));
    }
    if (buttons > 0) drawFace(selection, box.SelectedColor, follow);
  };
  const ScreenLayer layer(paint);
  paint();

  uint8_t result = 0;
  for (;;) {
    const int before = selection;
    const KeyEvent event = ReadKeyEvent();
    uint8_t key = event.extended ? event.code : platform::UpperByte(event.code);
    int step = 0;
    if (event.extended) {
      switch (key) {
        case keys::kShiftTab:
        case keys::kLeft:
          step = -1;
          break;
        case keys::kRight:
          step = 1;
          break;
        case keys::kF1:
        case keys::kAltZ:
          HandleCommonKey(event, HelpTopic());
          break;
        default:
          break;
      }
    } else if (key == keys::kTab) {
      step = 1;
    }
    if (step != 0 && buttons > 0) {
      selection += step;
      if (selection < 1) selection = buttons;
      if (selection > buttons) selection = 1;
      if (selection != before) {
        drawFace(before, box.ButtonColor, false);
        drawFace(selection, box.SelectedColor, follow);
      }
    }
    if (key == keys::kEnter) {
      // A box without buttons, or an empty button text, answers Enter itself.
      const std::string* b =
          buttons > 0 ? &box.Buttons[static_cast<size_t>(selection - 1)] : nullptr;
      result = (b && !b->empty()) ? static_cast<uint8_t>((*b)[0]) : keys::kEnter;
      break;
    }
    // Plain characters and extended keys' scan codes are tested against the
    // one key set on purpose: End (79) closes a box that takes "O", as it did.
    if (box.Keys.test(key)) {
      result = key;
      break;
    }
    // Once the input has ended every key is Esc; a box that does not take
    // Esc would wait for ever, so it ends with Esc instead.
    if (key == keys::kEsc && con.InputEnded()) {
      result = keys::kEsc;
      break;
    }
  }

  PopScreen();
  SetCentring(true, true);
  return result;
}

std::string FitPathLine(std::string_view path, size_t width) {
  if (path.size() <= width) return std::string(path);
  if (width <= kPathCutMark.size()) return std::string(path.substr(path.size() - width));
  // The end that fits after the mark; where a separator inside it leaves
  // the directory's last part whole, the cut moves up to that separator.
  const size_t room = width - kPathCutMark.size();
  std::string_view tail = path.substr(path.size() - room);
  const size_t last = tail.find_last_of("/\\");
  const size_t first = tail.find_first_of("/\\");
  if (first != std::string_view::npos && first != last) tail.remove_prefix(first);
  return std::string(kPathCutMark) + std::string(tail);
}

void BoxAddPathLine(MessageBox& box, std::string_view path) {
  BoxAddLine(box, FitPathLine(path, kBoxLineCapacity));
}

void BoxDone(MessageBox& box) {
  box.Lines.clear();
}

}  // namespace tui
