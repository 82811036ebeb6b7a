#include "tui/shell.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "screen_text.h"
#include "tui/screen.h"

namespace tui {
namespace {

// The shell's return leaves the screen, cursor position and attribute as
// they were, hides the cursor and keeps the current directory; a program
// that cannot be started changes nothing else.
TEST(ShellTest, ScreenAndStateComeBack) {
  const char* programs[] = {"/bin/true", "/nonexistent/shell"};
  for (const char* program : programs) {
    auto& dev = platform::UseMemoryConsole(80, 25);
    InitToolkit();
    FillScreen(0xB1, 0x07);
    PutText(10, 10, 0x1E, 0, "keep me");
    auto& con = platform::TheConsole();
    con.GotoXY(33, 12);
    con.SetTextAttr(0x4F);
    CursorOn();
    const auto before = tuitest::TakeSnapshot();
    const std::string dir = platform::GetCurrentDir();
    const int full = dev.fullRefreshes;
    RunShellWith(program);
    EXPECT_EQ(tuitest::TakeSnapshot(), before) << program;
    EXPECT_EQ(con.WhereX(), 33) << program;
    EXPECT_EQ(con.WhereY(), 12) << program;
    EXPECT_EQ(con.TextAttr(), 0x4F) << program;
    EXPECT_EQ(con.GetCursorShape(), platform::CursorShape::Hidden) << program;
    EXPECT_EQ(dev.suspends, 1) << program;
    EXPECT_EQ(dev.resumes, 1) << program;
    EXPECT_GT(dev.fullRefreshes, full) << program;
    EXPECT_EQ(platform::GetCurrentDir(), dir) << program;
    EXPECT_EQ(platform::IoResult(), 0) << program;
  }
}

TEST(ShellTest, ProgramIsNeverEmpty) {
  EXPECT_FALSE(ShellProgram().empty());
}

}  // namespace
}  // namespace tui
