#include "tui/menu.h"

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
#include "tui/statusline.h"

namespace tui {

// ---- TWindow ----

void TWindow::Init(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view title) {
  X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
  Title = std::string(title.substr(0, kTitleCapacity));
  Items.clear();
  WidestItem = 0;
  DefaultHelpTopic = 0;
  for (int i = 1; i <= 6; ++i) Colors[i - 1] = WindowColor(i);
  // The two status line colours fill the last slots. The tui:: is needed because the member Colors
  // hides the function of that name.
  Colors[6] = tui::Colors().Status;
  Colors[7] = tui::Colors().StatusHigh;
}

void TWindow::SetColors(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, uint8_t c5, uint8_t c6,
                        uint8_t c7, uint8_t c8) {
  const uint8_t c[8] = {c1, c2, c3, c4, c5, c6, c7, c8};
  std::copy(c, c + 8, Colors);
}

void TWindow::AddItem(uint8_t dx, uint8_t dy, std::string_view text, std::string_view help,
                      uint8_t topic) {
  // Items beyond the limit are dropped without notice.
  if (Items.size() >= kMaxItems) return;
  auto item = std::make_unique<MenuItem>();
  // Positions are stored as absolute coordinates, so the corner must be set before items are
  // added, and moving the window later means moving its items too.
  item->Column = static_cast<uint8_t>(X1 + dx);
  item->Row = static_cast<uint8_t>(Y1 + dy);
  item->HelpTopic = topic;
  item->Text = std::string(text.substr(0, kItemCapacity));
  item->HelpLine = std::string(help.substr(0, kHelpLineCapacity));
  Items.push_back(std::move(item));
  WidestItem = std::max<uint8_t>(WidestItem,
                                 static_cast<uint8_t>(std::min(text.size(), platform::kMaxText)));
}

void TWindow::Clear() {
  for (int row = Y1; row <= Y2; ++row)
    PutText(X1, static_cast<uint8_t>(row), Color(1), static_cast<uint8_t>(X2 - X1 + 1), "");
}

void TWindow::DrawItem(int i, uint8_t attr, bool atCursor) {
  const MenuItem& it = *Items[static_cast<size_t>(i - 1)];
  if (atCursor)
    WriteText(it.Column, it.Row, attr, WidestItem, it.Text);
  else
    PutText(it.Column, it.Row, attr, WidestItem, it.Text);
}

void TWindow::Draw(bool active) {
  DrawFrame(X1, Y1, X2, Y2, active ? Color(1) : Color(2));
  // With X2 = 40 and the title "Menu", the padded text starts at 34 and ends at 39, just before
  // the corner. An inactive window shows no title, since redrawing the frame overwrites it.
  if (active && !Title.empty())
    PutText(static_cast<uint8_t>(X2 - Title.size() - 2), Y1, Color(3), 0, " " + Title + " ");
  for (int i = 1; i <= ItemCount(); ++i) DrawItem(i, Color(5), i == 1 && CursorFollowOutput());
}

void TWindow::FreeItems() {
  Items.clear();
}

// ---- TKeyWindow ----

void TKeyWindow::AddHotKey(uint8_t key, uint8_t arg1, uint8_t arg2, HotKeyProc procedure,
                           bool disabled) {
  if (HotKeys.size() >= kMaxHotKeys) return;
  HotKeys.push_back(HotKey{key, arg1, arg2, procedure, disabled});
}

// ---- TMenu ----

void TMenu::Init(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view title) {
  TWindow::Init(x1, y1, x2, y2, title);
  // Must follow the base Init, which sets this topic to 0.
  DefaultHelpTopic = 255;
  FunctionKeyExit = false;
  HotKeysEnabled = false;
  NonInteractive = false;
  Highlight = true;
  PreviousSelection = 0;
  UserPointer = nullptr;
  HotKeys.clear();
  // Plain keys and scan codes are tested against the one set on purpose,
  // so "=" (61, the code of F3) ends the menu too.
  ExitSet = MakeCharSet({keys::kF3});
}

void TMenu::AddHotKey(uint8_t key, uint8_t arg1, uint8_t arg2, HotKeyProc procedure,
                      bool disabled) {
  TKeyWindow::AddHotKey(key, arg1, arg2, procedure, disabled);
}

void TMenu::CentreMenu() {
  const int n = ItemCount();
  const int w = WidestItem;
  const uint8_t oldX1 = X1, oldY1 = Y1;
  // Needs the items already added, as their number and width give the size: 5 items of width 20
  // give rows 9 to 17 and columns 28 to 51.
  Y1 = static_cast<uint8_t>((15 - n) / 2 + 4);
  Y2 = static_cast<uint8_t>(Y1 + n + 3);
  X1 = static_cast<uint8_t>((76 - w) / 2);
  X2 = static_cast<uint8_t>(X1 + w + 3);
  for (auto& it : Items) {
    // Shifting by the corner's movement keeps each item's offset within the window.
    it->Column = static_cast<uint8_t>(it->Column + (X1 - oldX1));
    it->Row = static_cast<uint8_t>(it->Row + (Y1 - oldY1));
  }
}

void TMenu::Open() {
  Highlight = !(NonInteractive && FlushKeyboard());
  PushScreen();
  layer_ = std::make_unique<ScreenLayer>([this] { Repaint(); });
  active_ = true;
  shownSelection_ = 0;
  Clear();
  Draw(true);
}

void TMenu::Repaint() {
  Clear();
  Draw(active_);
  if (shownSelection_ != 0 && shownSelection_ <= ItemCount())
    DrawItem(shownSelection_, Color(4), CursorFollowOutput());
}

void TMenu::DrawSelection(uint8_t selection) {
  const MenuItem& it = *Items[selection - 1];
  if (Highlight) {
    shownSelection_ = selection;
    DrawItem(selection, Color(4), CursorFollowOutput());
    // The help line goes with the bar; without the bar (non-interactive
    // display) it is still shown.
  }
  if (!it.HelpLine.empty()) StatusLine(it.HelpLine, Color(7), Color(8));
}

void TMenu::DrawPlain(uint8_t selection) {
  if (!Highlight) return;
  if (shownSelection_ == selection) shownSelection_ = 0;
  DrawItem(selection, Color(5), CursorFollowOutput());
}

uint8_t TMenu::Run(uint8_t& selection) {
  const int n = ItemCount();
  // A menu without items has nothing to choose: it answers like Esc.
  if (n == 0) return selection = kMenuEsc;
  // A start value outside the list is brought in: with 5 items, 6 becomes 1 and 0 becomes 5.
  if (selection > n) selection = 1;
  if (selection == 0) selection = static_cast<uint8_t>(n);
  auto takeTopic = [&] {
    // An item with topic 0 leaves the current help topic as it was.
    const uint8_t t = Items[selection - 1]->HelpTopic;
    if (t != 0) SetHelpTopic(t);
  };
  takeTopic();
  DrawSelection(selection);
  // The start item is returned without reading a key, after its topic and help line are set.
  if (NonInteractive && FlushKeyboard()) return selection;

  auto column = [&](int i) { return Items[static_cast<size_t>(i - 1)]->Column; };
  auto row = [&](int i) { return Items[static_cast<size_t>(i - 1)]->Row; };
  uint8_t ending = 0;  // kMenuF9 / kMenuF10 once marked
  for (;;) {
    const KeyEvent event = ReadKeyEvent();
    uint8_t key = event.code;
    const bool extended = event.extended;
    if (extended || key == keys::kTab) {
      PreviousSelection = selection;
      // An int, so that a step past either end can be seen by the wrap after the switch.
      int sel = selection;
      const uint8_t code = extended ? key : keys::kDown;
      switch (code) {
        // Prefers the next item in the same column, else simply the next number. With items 1 to 3
        // in one column and 4 to 6 in another, Down goes from 3 to 4, and from 6 through 7 back to
        // 1.
        case keys::kDown: {
          int next = 0;
          for (int i = sel + 1; i <= n && !next; ++i)
            if (column(i) == column(sel)) next = i;
          sel = next ? next : sel + 1;
          break;
        }
        case keys::kUp:
        case keys::kShiftTab: {
          int prev = 0;
          for (int i = sel - 1; i >= 1 && !prev; --i)
            if (column(i) == column(sel)) prev = i;
          sel = prev ? prev : sel - 1;
          break;
        }
        // Takes the nearest lower-numbered item on the same row; if there is none, the selection
        // stays.
        case keys::kLeft:
          for (int i = sel - 1; i >= 1; --i)
            if (row(i) == row(sel)) {
              sel = i;
              break;
            }
          break;
        case keys::kRight:
          for (int i = sel + 1; i <= n; ++i)
            if (row(i) == row(sel)) {
              sel = i;
              break;
            }
          break;
        case keys::kHome:
        case keys::kPgUp:
          sel = 1;
          break;
        case keys::kEnd:
        case keys::kPgDn:
          sel = n;
          break;
        case keys::kF1:
        case keys::kAltZ: {
          const uint8_t t = Items[selection - 1]->HelpTopic;
          HandleCommonKey(event, t != 0 ? t : DefaultHelpTopic);
          break;
        }
        case keys::kF9:
        case keys::kF10:
          // Without FunctionKeyExit these keys set no ending, and they never reach the hot keys.
          if (FunctionKeyExit) ending = code == keys::kF9 ? kMenuF9 : kMenuF10;
          break;
        default:
          if (HotKeysEnabled) {
            for (const HotKey& hk : HotKeys) {
              // A disabled entry is passed over, so a later entry with the same key can still run;
              // the first match ends the search.
              if (hk.Key != code || hk.Disabled) continue;
              Hide();
              if (hk.Procedure) hk.Procedure(UserPointer, hk.Arg1, hk.Arg2, Color(6));
              // Repaints every item plain; the bar comes back with DrawSelection below.
              Show();
              break;
            }
          }
          break;
      }
      if (sel > n) sel = 1;
      if (sel < 1) sel = n;
      selection = static_cast<uint8_t>(sel);
      // The plain repaint must come first: when the selection has not changed, both calls paint
      // the same item and the bar has to win.
      DrawPlain(PreviousSelection);
      DrawSelection(selection);
      takeTopic();
    }
    // Tested after the move, so a navigation key in ExitSet returns the newly selected item.
    if (key == keys::kEnter || key == keys::kEsc || ending != 0 || ExitSet.test(key)) {
      DrawPlain(selection);
      // Ending codes also overwrite the caller's selection, so the item that was selected must be
      // kept elsewhere if it is needed again.
      if (key == keys::kEsc)
        selection = kMenuEsc;
      else if (ending != 0)
        selection = ending;
      return selection;
    }
  }
}

void TMenu::Hide() {
  active_ = false;
  shownSelection_ = 0;  // every item is drawn plain
  Draw(false);
}
void TMenu::Show() {
  active_ = true;
  shownSelection_ = 0;
  Draw(true);
}

void TMenu::Done() {
  layer_.reset();
  FreeItems();
  PopScreen();
}

}  // namespace tui
