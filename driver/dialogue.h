// The upgrade dialogue: the welcome question, the five conversions in the
// batch order or from a menu, and the closing instructions.
#pragma once

#include <memory>
#include <vector>

#include "tui/menu.h"
#include "tui/msgbox.h"

namespace driver {

// RunUpgradeDialogue(): asks whether to update; on yes runs the five
// conversions (batch mode: hatch, magic filenames, file areas, groups,
// nodes; interactive: as chosen from the menu until Esc), then shows the
// closing instructions when a file was moved to its backup name.
void RunUpgradeDialogue();

// For the screen size check: the conversion menu as RunUpgradeDialogue
// shows it (built and centred, not opened), and the dialogue's own boxes
// as they are shown (not run), both modes.
std::unique_ptr<tui::TMenu> ConversionMenu();
std::vector<tui::MessageBox> DialogueBoxes();

}  // namespace driver
