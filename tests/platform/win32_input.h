// Made-up key presses for the Win32 console tests: a key down and its key up
// written into a console's input buffer.
#pragma once
#ifdef _WIN32

#include <windows.h>

namespace win32test {

inline bool PressKey(HANDLE in, WORD vk, wchar_t ch, DWORD state = 0) {
  INPUT_RECORD rec[2]{};
  for (int i = 0; i < 2; ++i) {
    rec[i].EventType = KEY_EVENT;
    rec[i].Event.KeyEvent.bKeyDown = i == 0;
    rec[i].Event.KeyEvent.wRepeatCount = 1;
    rec[i].Event.KeyEvent.wVirtualKeyCode = vk;
    rec[i].Event.KeyEvent.uChar.UnicodeChar = ch;
    rec[i].Event.KeyEvent.dwControlKeyState = state;
  }
  DWORD written = 0;
  return ::WriteConsoleInputW(in, rec, 2, &written) != 0;
}

}  // namespace win32test

#endif
