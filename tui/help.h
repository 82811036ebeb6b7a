// The toolkit's F1 entry: the message box, the menu and the input line call
// CallHelpHook; the program installs the real help handler (which lives in a
// higher layer) with SetHelpHook. Without a hook F1 does nothing.
#pragma once

#include <cstdint>

namespace tui {

using HelpHookFn = void (*)(uint8_t topic);

// SetHelpHook(): installs the handler called on F1 (nullptr removes it).
void SetHelpHook(HelpHookFn hook);
// CallHelpHook(): calls the installed handler with topic; nothing without one.
void CallHelpHook(uint8_t topic);

}  // namespace tui
