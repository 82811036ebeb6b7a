#include "viewer/helphook.h"

#include "tui/help.h"
#include "tui/settings.h"
#include "viewer/viewtext.h"

namespace viewer {

platform::TextFile& HelpFile() {
  static platform::TextFile file;
  return file;
}

std::array<int32_t, kHelpTopics>& HelpTopicPos() {
  static std::array<int32_t, kHelpTopics> positions{};
  return positions;
}

void HelpHook(uint8_t topic) {
  if (!tui::HelpAvailable()) return;
  // Help switched on without a document would only show an error; there is
  // nothing to show.
  if (HelpFile().mode == platform::TextMode::Closed) return;
  if (topic == 0) topic = tui::HelpTopic();
  const int32_t start =
      (topic >= 1 && topic <= kHelpTopics) ? HelpTopicPos()[static_cast<size_t>(topic - 1)] : 0;
  ViewText(HelpFile(), start, "Help", true);
}

void InstallHelpHook() {
  tui::SetHelpHook(&HelpHook);
}

}  // namespace viewer
