/*
 * Runs the operator's side of the upgrade: a welcome question gates everything, the conversions
 * follow, and a closing box comes last. State() links the steps: BatchMode picks the welcome text
 * and the path to ConvertFile, and FilesConverted, set there, decides on the closing box. Each
 * screen is put together by a Build function that neither opens nor runs it, so the run and the
 * screen size check work from the same content.
 */
#include "driver/dialogue.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/keys.h"
#include "driver/convert.h"
#include "driver/state.h"
#include "tui/charset.h"
#include "tui/menu.h"
#include "tui/msgbox.h"

namespace driver {

namespace {

// BuildWelcome(): the welcome question of interactive or batch mode.
void BuildWelcome(tui::MessageBox& box, bool batch) {
  tui::BoxInit(box, tui::MakeCharSet({keys::kEnter, keys::kEsc, 'N', 'Y'}));
  if (!batch) {
    tui::BoxAddLine(box, "Welcome to the TOLVEN update utility");
    tui::BoxAddLine(box, "");
  }
  tui::BoxAddLine(box, "Do you want to update the TOLVEN version 4.33/5.x/6.x");
  tui::BoxAddLine(box,
                  "configuration files to version " + std::string(kUpgradeVersion) + " format ?");
  tui::BoxAddButton(box, "Yes");
  tui::BoxAddButton(box, "No");
}

// AskWelcome(): true when the operator answers yes (Y or Enter on "Yes").
bool AskWelcome() {
  tui::MessageBox box;
  BuildWelcome(box, State().BatchMode);
  const uint8_t answer = tui::BoxRun(box);
  tui::BoxDone(box);
  return answer == 'Y' || answer == keys::kEnter;
}

// BuildMenu(): the conversion menu, centred.
std::unique_ptr<tui::TMenu> BuildMenu() {
  auto menu = std::make_unique<tui::TMenu>();
  menu->Init(31, 11, 53, 19, "Convert -> " + std::string(kUpgradeVersion));
  // Items take rows 2, 3 and so on in FileConversions() order. RunMenu uses the selection as an
  // index into that same span, so the two must keep one order.
  uint8_t dy = 2;
  for (const FileConversion* c : FileConversions()) {
    const std::string help = "Convert the " + std::string(c->HelpSubject) + " configuration to " +
                             std::string(kUpgradeVersion) + " format";
    menu->AddItem(2, dy++, c->MenuText, help, 0);
  }
  menu->CentreMenu();
  return menu;
}

// RunMenu(): the conversion menu, until it is left with Esc.
void RunMenu() {
  auto menu = BuildMenu();
  menu->Open();
  uint8_t selection = 1;
  menu->Run(selection);
  while (selection != 0) {
    menu->Hide();
    // The menu counts from 1 and the span from 0, so selection 3 converts index 2; the range check
    // keeps other values from indexing outside the span.
    if (selection >= 1 && selection <= FileConversions().size())
      ConvertFile(*FileConversions()[selection - 1]);
    menu->Show();
    menu->Run(selection);
  }
  menu->Done();
}

// BuildClosingInstructions(): the tools to run after a conversion.
void BuildClosingInstructions(tui::MessageBox& box) {
  tui::BoxInit(box, tui::MakeCharSet({keys::kEnter, keys::kEsc}));
  box.Alignment = 1;
  tui::BoxAddLine(box, "Please finish the updating procedure with the following steps");
  tui::BoxAddLine(box, "");
  tui::BoxAddLine(box, "  Run TOLMK");
  tui::BoxAddLine(box, "  Run TOLCFG Index");
  tui::BoxAddButton(box, "Ok");
}

// ShowClosingInstructions(): the tools to run after a conversion.
void ShowClosingInstructions() {
  tui::MessageBox box;
  BuildClosingInstructions(box);
  tui::BoxRun(box);
  tui::BoxDone(box);
}

}  // namespace

std::unique_ptr<tui::TMenu> ConversionMenu() {
  return BuildMenu();
}

std::vector<tui::MessageBox> DialogueBoxes() {
  // Sized first, since the Build functions fill existing boxes in place.
  std::vector<tui::MessageBox> boxes(3);
  BuildWelcome(boxes[0], false);
  BuildWelcome(boxes[1], true);
  BuildClosingInstructions(boxes[2]);
  return boxes;
}

void RunUpgradeDialogue() {
  if (!AskWelcome()) return;
  if (State().BatchMode) {
    for (const FileConversion* c : BatchOrder()) ConvertFile(*c);
  } else {
    RunMenu();
  }
  // One converted file is enough; when none was converted, the box is left out.
  if (State().FilesConverted) ShowClosingInstructions();
}

}  // namespace driver
