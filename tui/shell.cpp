/*
 * Picks a command interpreter from the environment and runs it while the console is suspended,
 * holding the screen, cursor and directory in locals until it ends.
 */
#include "tui/shell.h"

#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "tui/screen.h"

namespace tui {

std::string ShellProgram() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const auto value = platform::GetEnv(name);
    // A variable set to an empty string counts as missing, so the next name is tried.
    if (value && !value->empty()) return value->substr(0, 255);
  }
  return "/bin/sh";
}

void RunShell() {
  RunShellWith(ShellProgram());
}

void RunShellWith(const std::string& shell) {
  auto& con = platform::TheConsole();
  const int col = con.WhereX();
  const int row = con.WhereY();
  const uint8_t attr = con.TextAttr();
  con.SetTextAttr(0x07);

  // Copied before ClrScr, because Cells() is the console's own buffer, written back after the
  // child ends.
  const std::vector<platform::Cell> saved(con.Cells(), con.Cells() + con.CellCount());
  con.ClrScr();
  SetCursorBig(true);
  const std::string dir = platform::GetCurrentDir();

  con.Suspend();
  platform::RunChild(shell);  // its exit status is of no interest
  con.Resume();

  std::copy(saved.begin(), saved.end(), con.Cells());
  con.Refresh(true);
  SetCursorBig(false);
  platform::ChangeDir(dir);
  platform::IoCheck();
  con.SetTextAttr(attr);
  con.GotoXY(col, row);
}

}  // namespace tui
