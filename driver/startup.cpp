#include "driver/startup.h"

#include "bbs/bbsreg.h"
#include "diag/errhandler.h"
#include "diag/log.h"
#include "platform/system.h"
#include "tui/frame.h"
#include "viewer/helphook.h"

namespace driver {

void StartUp() {
  // Writing past a file-size limit must be a failed write, not the end of
  // the process.
  platform::InitProcess();
  diag::StartLogModule();
  diag::InstallErrorExitHandler();
  // Empties the registry and registers the eleven auto-adders in order.
  bbs::RegisterAllAutoAdders();
  tui::SelectBoxChars();
  viewer::InstallHelpHook();
}

}  // namespace driver
