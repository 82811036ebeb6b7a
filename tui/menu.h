// Framed windows and the menu list: TWindow (a framed, shadowed window with
// a title, eight colours and up to 100 items), TKeyWindow (adds hot keys)
// and TMenu (a selection bar, help lines on the status line and a run loop
// that returns the chosen item).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tui/charset.h"
#include "tui/screen.h"

namespace tui {

inline constexpr int kMaxItems = 100;
inline constexpr int kMaxHotKeys = 20;
inline constexpr size_t kTitleCapacity = 30;
inline constexpr size_t kItemCapacity = 75;
inline constexpr size_t kHelpLineCapacity = 100;

// Menu results besides the item numbers.
inline constexpr uint8_t kMenuEsc = 0;
inline constexpr uint8_t kMenuF9 = 254;
inline constexpr uint8_t kMenuF10 = 255;

struct MenuItem {
  uint8_t Column = 0, Row = 0;  // where the text starts (toolkit position)
  uint8_t HelpTopic = 0;        // 0 = none
  std::string Text;             // cut to 75
  std::string HelpLine;         // cut to 100; empty = none
};

class TWindow {
 public:
  virtual ~TWindow() = default;

  // Init(): corners, title (cut to 30), no items, default help topic 0,
  // colours 1-6 from the window colours, 7 and 8 the status colours.
  void Init(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view title);
  // SetColors(): replaces the eight colours.
  void SetColors(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, uint8_t c5, uint8_t c6, uint8_t c7,
                 uint8_t c8);
  // AddItem(): a new item at (x1 + dx, y1 + dy), text cut to 75, help line
  // cut to 100; ignored when there are 100 items. The widest item follows
  // the text length as passed in.
  virtual void AddItem(uint8_t dx, uint8_t dy, std::string_view text, std::string_view help,
                       uint8_t topic);
  // Clear(): the window area becomes blanks in colour 1.
  void Clear();
  // Draw(): frame and shadow in colour 1 (active) or 2, the title in the top
  // border while active, every item plain in colour 5.
  void Draw(bool active);
  // FreeItems(): drops every item.
  void FreeItems();

  // Colour i, 1 to 8.
  uint8_t Color(int i) const { return Colors[(i >= 1 && i <= 8) ? i - 1 : 0]; }
  int ItemCount() const { return static_cast<int>(Items.size()); }

  uint8_t X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  std::string Title;
  uint8_t DefaultHelpTopic = 0;
  uint8_t Colors[8] = {};
  std::vector<std::unique_ptr<MenuItem>> Items;  // item i is Items[i - 1]
  uint8_t WidestItem = 0;

 protected:
  // Writes item i (1-based) in attr, widest-item wide.
  void DrawItem(int i, uint8_t attr, bool atCursor);
};

// A hot-key procedure: (user pointer, arg1, arg2, colour 6).
using HotKeyProc = void (*)(void* user, uint8_t arg1, uint8_t arg2, uint8_t color);

struct HotKey {
  uint8_t Key = 0;  // extended code
  uint8_t Arg1 = 0, Arg2 = 0;
  HotKeyProc Procedure = nullptr;
  bool Disabled = false;
};

class TKeyWindow : public TWindow {
 public:
  // AddHotKey(): appends an entry unless there are 20.
  virtual void AddHotKey(uint8_t key, uint8_t arg1, uint8_t arg2, HotKeyProc procedure,
                         bool disabled);

  std::vector<HotKey> HotKeys;
};

class TMenu : public TKeyWindow {
 public:
  // Init(): as TWindow::Init, then default help topic 255, function-key
  // exit, hot keys and the non-interactive request off, exit set {F3 (61)},
  // highlight on.
  void Init(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string_view title);
  void AddHotKey(uint8_t key, uint8_t arg1, uint8_t arg2, HotKeyProc procedure,
                 bool disabled) override;
  // CentreMenu(): recomputes the frame from the item count and the widest
  // item (centred in rows 4 to 22 and in 80 columns) and moves the items.
  void CentreMenu();
  // Open(): saves the screen, clears the window area and draws it active.
  void Open();
  // Run(): lets the user move the selection and choose; selection becomes
  // the chosen item, 0 for Esc, 254/255 for F9/F10 with the function-key
  // exit on; also returned. A menu without items returns 0 at once.
  uint8_t Run(uint8_t& selection);
  // Hide() / Show(): inactive look while the program works, active again.
  void Hide();
  void Show();
  // Done(): frees the items and puts back the screen saved by Open.
  void Done();

  uint8_t PreviousSelection = 0;
  bool FunctionKeyExit = false;
  bool HotKeysEnabled = false;
  void* UserPointer = nullptr;
  bool NonInteractive = false;  // with FlushKeyboard: the next display waits for no key
  bool Highlight = true;
  CharSet ExitSet;

 private:
  void DrawSelection(uint8_t selection);
  void DrawPlain(uint8_t selection);
  // Draws the open menu again as it stands (after a change of size).
  void Repaint();

  std::unique_ptr<ScreenLayer> layer_;  // while open
  bool active_ = false;                 // drawn active
  uint8_t shownSelection_ = 0;          // the item under the bar, 0 none
};

}  // namespace tui
