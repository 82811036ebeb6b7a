// The toolkit's F1 handler: shows the help document from the topic's
// position in the document viewer, when help is available. Nothing in this
// program opens a help document or switches HelpAvailable on, so F1 shows
// nothing.
#pragma once

#include <array>
#include <cstdint>

#include "platform/textfile.h"

namespace viewer {

inline constexpr int kHelpTopics = 200;

// HelpFile(): the help document (not open until a program opens it).
platform::TextFile& HelpFile();
// HelpTopicPos(): byte position in HelpFile where topic t starts, at index
// t - 1 for the topics 1 to 200; 0 by default.
std::array<int32_t, kHelpTopics>& HelpTopicPos();

// HelpHook(): returns at once unless tui::HelpAvailable() is on and the help
// file is open. Topic 0 means the current tui::HelpTopic(); a topic from 1
// to 200 shows the document from its position, any other from the start,
// in ViewText with the title "Help" and help mode on.
void HelpHook(uint8_t topic);

// InstallHelpHook(): makes HelpHook the toolkit's F1 handler; the program's
// start-up calls it once.
void InstallHelpHook();

}  // namespace viewer
