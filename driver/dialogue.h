// The upgrade dialogue: the welcome question, the five conversions in the
// batch order or from a menu, and the closing instructions.
#pragma once

namespace driver {

// RunUpgradeDialogue(): asks whether to update; on yes runs the five
// conversions (batch mode: hatch, magic filenames, file areas, groups,
// nodes; interactive: as chosen from the menu until Esc), then shows the
// closing instructions when a file was moved to its backup name.
void RunUpgradeDialogue();

}  // namespace driver
