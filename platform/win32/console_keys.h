// Key events of the Win32 console turned into the PC key codes of keys.h.
// Pure: no console calls, so the table can be tested with made-up events.
#pragma once

#include <windows.h>

namespace platform::win32 {

// TranslateKeyEvent(): the key code of one console key event, or 0 when it
// gives no key (a release, a modifier alone, a character that code page 437
// has no byte for). Keys with a PC scan code of their own (function keys,
// the cursor and editing block, Shift-Tab, Alt with a letter, digit or
// punctuation key) come as keys::Ext(scan) with the scan code of the PC
// keyboard for the modifiers held; everything else is its character, mapped
// from Unicode to code page 437. AltGr (Ctrl and Alt together with a
// character) types that character. The character composed with Alt on the
// numeric keypad arrives with the release of Alt and is taken from it; the
// keypad keys pressed while Alt is held (digits with NumLock on, cursor keys
// with NumLock off) give no key.
int TranslateKeyEvent(const KEY_EVENT_RECORD& event);

}  // namespace platform::win32
