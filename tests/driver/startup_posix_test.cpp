// The start-up sequence: every shared module is set up by the one explicit
// call.
#include <signal.h>

#include <gtest/gtest.h>

#include "bbs/bbsreg.h"
#include "diag/errhandler.h"
#include "driver/startup.h"
#include "platform/runtime.h"
#include "tui/frame.h"

namespace {

TEST(StartUp, SetsUpEveryModule) {
  bbs::ClearAutoAdderRegistry();
  platform::SetExitProc(nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGXFSZ, &dfl, nullptr);

  driver::StartUp();

  // The file-size signal is ignored.
  struct sigaction now = {};
  ::sigaction(SIGXFSZ, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  // The error handler sits in the exit-procedure slot.
  EXPECT_EQ(platform::GetExitProc(), &diag::ErrorExitHandler);
  // The eleven auto-adders are registered under their BBS types.
  ASSERT_EQ(bbs::AutoAdderRegistrations().size(), 11u);
  for (const bbs::AutoAdderRegistration& r : bbs::AutoAdderRegistrations()) {
    SCOPED_TRACE(r.cls->name);
    for (uint8_t type : r.bbsTypes) EXPECT_EQ(bbs::FindAutoAdder(type), r.cls);
  }
  // The frame characters follow the code page (any code page but 850: the
  // set with double horizontal lines).
  EXPECT_EQ(tui::BoxChars().Horizontal, tui::kDoubleLineBoxChars.Horizontal);
  platform::SetExitProc(nullptr);
}

}  // namespace
