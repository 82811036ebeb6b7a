#include "platform/win32/console_keys.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/keys.h"
#include "base/pc_keys.h"
#include "platform/term/keydecode.h"

namespace platform::win32 {

namespace {

// The scan codes one key gives alone and with Shift, Ctrl or Alt held, as
// the PC keyboard reports them.
struct VirtualKeyRow {
  WORD vk;
  keys::PcKey key;
};

constexpr VirtualKeyRow kVirtualKeys[] = {
    {VK_F1, keys::PcKey::F1},       {VK_F2, keys::PcKey::F2},     {VK_F3, keys::PcKey::F3},
    {VK_F4, keys::PcKey::F4},       {VK_F5, keys::PcKey::F5},     {VK_F6, keys::PcKey::F6},
    {VK_F7, keys::PcKey::F7},       {VK_F8, keys::PcKey::F8},     {VK_F9, keys::PcKey::F9},
    {VK_F10, keys::PcKey::F10},     {VK_F11, keys::PcKey::F11},   {VK_F12, keys::PcKey::F12},
    {VK_UP, keys::PcKey::Up},       {VK_DOWN, keys::PcKey::Down}, {VK_LEFT, keys::PcKey::Left},
    {VK_RIGHT, keys::PcKey::Right}, {VK_HOME, keys::PcKey::Home}, {VK_END, keys::PcKey::End},
    {VK_PRIOR, keys::PcKey::PgUp},  {VK_NEXT, keys::PcKey::PgDn}, {VK_INSERT, keys::PcKey::Ins},
    {VK_DELETE, keys::PcKey::Del},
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
    const keys::ScanCodes codes = keys::ScanOf(row.key);
    const uint8_t scan = ctrl ? codes.ctrl : alt ? codes.alt : shift ? codes.shift : codes.plain;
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
