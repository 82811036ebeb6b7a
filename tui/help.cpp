/*
 * Forwards help requests to a handler kept in the toolkit settings.
 */
#include "tui/help.h"

#include "tui/settings.h"

namespace tui {

void SetHelpHook(HelpHookFn hook) {
  SetHelpHandler(hook);
}

void CallHelpHook(uint8_t topic) {
  if (const HelpHookFn hook = HelpHandler()) hook(topic);
}

}  // namespace tui
