#include "tui/help.h"

namespace tui {

namespace {
HelpHookFn g_hook = nullptr;
}  // namespace

void SetHelpHook(HelpHookFn hook) {
  g_hook = hook;
}

void CallHelpHook(uint8_t topic) {
  if (g_hook) g_hook(topic);
}

}  // namespace tui
