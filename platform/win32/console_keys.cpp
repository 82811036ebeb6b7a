#include "platform/win32/console_keys.h"

#include <cstdint>

#include "platform/keydecode.h"
#include "platform/keys.h"

namespace platform::win32 {

namespace {

// The scan codes one key gives alone and with Shift, Ctrl or Alt held, as
// the PC keyboard reports them.
struct VirtualKeyRow {
  WORD vk;
  uint8_t plain, shift, ctrl, alt;
};

constexpr VirtualKeyRow kVirtualKeys[] = {
    // clang-format off
    {VK_F1, 59, 84, 94, 104},   {VK_F2, 60, 85, 95, 105},   {VK_F3, 61, 86, 96, 106},
    {VK_F4, 62, 87, 97, 107},   {VK_F5, 63, 88, 98, 108},   {VK_F6, 64, 89, 99, 109},
    {VK_F7, 65, 90, 100, 110},  {VK_F8, 66, 91, 101, 111},  {VK_F9, 67, 92, 102, 112},
    {VK_F10, 68, 93, 103, 113}, {VK_F11, 133, 135, 137, 139}, {VK_F12, 134, 136, 138, 140},
    {VK_UP, 72, 72, 141, 152},     {VK_DOWN, 80, 80, 145, 160},
    {VK_LEFT, 75, 75, 115, 155},   {VK_RIGHT, 77, 77, 116, 157},
    {VK_HOME, 71, 71, 119, 151},   {VK_END, 79, 79, 117, 159},
    {VK_PRIOR, 73, 73, 132, 153},  {VK_NEXT, 81, 81, 118, 161},
    {VK_INSERT, 82, 82, 146, 162}, {VK_DELETE, 83, 83, 147, 163},
    // clang-format on
};

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

bool IsModifierKey(WORD vk) {
  switch (vk) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// A key of the numeric keypad that types a digit of an Alt + number code:
// a digit with NumLock on, the cursor and editing key on the digit's place
// with NumLock off (the separate cursor block reports ENHANCED_KEY).
bool IsKeypadDigit(WORD vk, DWORD state) {
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return true;
  if (state & ENHANCED_KEY) return false;
  switch (vk) {
    case VK_INSERT:
    case VK_END:
    case VK_DOWN:
    case VK_NEXT:
    case VK_LEFT:
    case VK_CLEAR:
    case VK_RIGHT:
    case VK_HOME:
    case VK_UP:
    case VK_PRIOR:
      return true;
    default:
      return false;
  }
}

// The code page 437 byte of a UTF-16 unit; 0 for none.
int CharKey(wchar_t ch) {
  if (ch == 0) return 0;
  if (ch < 0x80) return static_cast<int>(ch);
  if (ch >= 0xD800 && ch <= 0xDFFF) return 0;  // half of a pair: not in the code page
  return Utf8ToCp437(static_cast<char32_t>(ch));
}

}  // namespace

int TranslateKeyEvent(const KEY_EVENT_RECORD& event) {
  const WORD vk = event.wVirtualKeyCode;
  const wchar_t ch = event.uChar.UnicodeChar;
  const DWORD state = event.dwControlKeyState;
  if (!event.bKeyDown) {
    // Alt + digits on the numeric keypad: the character comes with the
    // release of Alt.
    return vk == VK_MENU && ch != 0 ? CharKey(ch) : 0;
  }
  if (IsModifierKey(vk)) return 0;

  const bool ctrl = (state & kCtrl) != 0;
  const bool alt = (state & kAlt) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  // Ctrl and Alt together with a character is AltGr on most layouts.
  const bool altGr = ctrl && alt && ch >= 0x20;
  // Alt with keypad digits composes a character code: the digits are no
  // keys, the character comes with the release of Alt.
  if (alt && !ctrl && IsKeypadDigit(vk, state)) return 0;

  for (const VirtualKeyRow& row : kVirtualKeys) {
    if (row.vk != vk) continue;
    const uint8_t scan = ctrl ? row.ctrl : alt ? row.alt : shift ? row.shift : row.plain;
    return keys::Ext(scan);
  }
  if (vk == VK_TAB && shift && !ctrl && !alt) return keys::Ext(keys::kShiftTab);

  if (alt && !altGr) {
    // Alt with a letter goes by the letter the key is labelled with, so
    // Alt-Z is 44 on every layout; other keys by the character they type.
    uint8_t scan = 0;
    if (vk >= 'A' && vk <= 'Z') scan = AltScan(static_cast<uint8_t>(vk));
    if (scan == 0 && vk >= '0' && vk <= '9') scan = AltScan(static_cast<uint8_t>(vk));
    if (scan == 0 && vk == VK_BACK) scan = AltScan(keys::kBackspace);
    if (scan == 0 && vk == VK_RETURN) scan = AltScan(keys::kEnter);
    if (scan == 0 && ch > 0 && ch < 0x80) scan = AltScan(static_cast<uint8_t>(ch));
    if (scan != 0) return keys::Ext(scan);
  }
  switch (vk) {
    case VK_BACK:
      return ctrl ? 127 : keys::kBackspace;
    case VK_RETURN:
      return ctrl ? 10 : keys::kEnter;
    case VK_ESCAPE:
      return keys::kEsc;
    case VK_TAB:
      return keys::kTab;
    default:
      return CharKey(ch);
  }
}

}  // namespace platform::win32
