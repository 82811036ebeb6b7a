/*
 * Turns console bytes into key events and handles the keys that modal loops share.
 */
#include "tui/keyevent.h"

#include "base/keys.h"
#include "platform/console.h"
#include "tui/help.h"
#include "tui/settings.h"
#include "tui/shell.h"

namespace tui {

KeyEvent ReadKeyEvent() {
  auto& con = platform::TheConsole();
  KeyEvent key;
  key.code = con.ReadKey();
  key.extended = key.code == 0;
  // The scan code must be taken now, or the next read would return it as a plain key.
  if (key.extended) key.code = con.ReadKey();
  return key;
}

bool HandleShellKey(const KeyEvent& key) {
  if (!key.extended || key.code != keys::kAltZ) return false;
  // Reported as handled even when disabled.
  if (ShellKeyEnabled()) RunShell();
  return true;
}

bool HandleCommonKey(const KeyEvent& key, uint8_t helpTopic) {
  if (key.extended && key.code == keys::kF1) {
    CallHelpHook(helpTopic);
    return true;
  }
  return HandleShellKey(key);
}

}  // namespace tui
