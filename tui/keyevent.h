// The modal loops' key reading: one key event from the console, and the
// keys every loop treats alike (F1 for help, Alt-Z for the shell).
#pragma once

#include <cstdint>

namespace tui {

// A key as the loops see it: a plain key's character, or an extended key's
// scan code (the console delivers those as 0 followed by the scan code).
struct KeyEvent {
  uint8_t code = 0;
  bool extended = false;
};

// ReadKeyEvent(): waits for one key and reads both bytes of an extended one.
KeyEvent ReadKeyEvent();

// HandleCommonKey(): F1 calls the help hook with helpTopic; Alt-Z runs the
// command shell when the shell key is enabled. True when the key was one of
// the two (whatever was done), false for every other key.
bool HandleCommonKey(const KeyEvent& key, uint8_t helpTopic);

// HandleShellKey(): Alt-Z alone, for loops whose F1 means something else.
bool HandleShellKey(const KeyEvent& key);

}  // namespace tui
