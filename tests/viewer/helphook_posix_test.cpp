#include "viewer/helphook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/cp437.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "tui/editline.h"
#include "tui/editline_script.h"
#include "tui/frame.h"
#include "tui/help.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace viewer {
namespace {

std::string Row(const std::vector<platform::Cell>& snap, int row) {
  std::string out;
  for (int c = 1; c <= 80; ++c)
    platform::AppendUtf8(out, platform::kCp437ToUnicode[platform::CellChar(
                                  snap.at(static_cast<size_t>(row - 1) * 80 + (c - 1)))]);
  return out;
}

class HelpHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = &platform::UseMemoryConsole(80, 25);
    tui::InitToolkit();
    tui::SelectBoxCharsFor(1252);
    tui::FillScreen(0xB1, 0x07);
    dev_->recordWaits = true;
    InstallHelpHook();
  }
  void TearDown() override {
    tui::SetHelpHook(nullptr);
    if (HelpFile().mode != platform::TextMode::Closed) platform::TextClose(HelpFile());
    platform::IoResult();
    HelpTopicPos().fill(0);
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  // A help document of 40 topics of three lines: "Topic n", an indented
  // line and a blank line; topic n's position is noted.
  void OpenHelp() {
    char tmpl[] = "/tmp/helphook_XXXXXX";
    const int fd = ::mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = tmpl;
    std::string text;
    for (int t = 1; t <= 40; ++t) {
      HelpTopicPos()[static_cast<size_t>(t - 1)] = static_cast<int32_t>(text.size());
      text += "Topic " + std::to_string(t) + "\r\n    indented " + std::to_string(t) + "\r\n\r\n";
    }
    std::ofstream(path_, std::ios::binary) << text;
    platform::TextReset(HelpFile(), path_);
    ASSERT_EQ(platform::IoResult(), 0);
  }
  // Runs an input line and presses F1 in it; the viewer leaves on Esc.
  void F1InEditLine(std::string_view script = "{F1}{Esc}{Enter}") {
    keyscript::Push(*dev_, script);
    std::string value = "x";
    uint8_t exitKey = 0;
    tui::EditLine(value, 5, 6, 10, 5, tui::MakeCharSet({13, 27}), exitKey, "");
    EXPECT_EQ(exitKey, 13);
  }

  tui::ScopedSettings keep_;
  platform::MemoryDevice* dev_ = nullptr;
  std::string path_;
};

TEST_F(HelpHookTest, UnavailableShowsNothing) {
  OpenHelp();
  F1InEditLine("{F1}{Enter}");
  EXPECT_EQ(dev_->waits.size(), 2u);  // the input line's two waits only
  EXPECT_EQ(Row(dev_->waits[0], 2), Row(dev_->waits[1], 2));
}

TEST_F(HelpHookTest, TopicZeroTakesCurrentTopic) {
  OpenHelp();
  tui::SetHelpAvailable(true);
  tui::SetHelpTopic(12);
  F1InEditLine();
  ASSERT_EQ(dev_->waits.size(), 3u);
  const auto& help = dev_->waits[1];
  EXPECT_NE(Row(help, 1).find(" Help "), std::string::npos);
  EXPECT_EQ(Row(help, 2).rfind("│Topic 12 ", 0), 0u);
  EXPECT_EQ(Row(help, 3).rfind("│indented 12 ", 0), 0u);  // help mode drops the indent
  // The screen is back after the viewer.
  EXPECT_EQ(Row(dev_->waits[2], 2), Row(dev_->waits[0], 2));
}

TEST_F(HelpHookTest, TopicOutsideTableStartsAtTheBeginning) {
  OpenHelp();
  tui::SetHelpAvailable(true);
  keyscript::Push(*dev_, "{Esc}");
  HelpHook(201);
  EXPECT_EQ(Row(dev_->waits.at(0), 2).rfind("│Topic 1 ", 0), 0u);
  keyscript::Push(*dev_, "{Esc}");
  HelpHook(40);
  // The last topic is three lines: a short window on rows 9 to 13.
  EXPECT_EQ(Row(dev_->waits.at(1), 10).rfind("│Topic 40 ", 0), 0u);
}

TEST_F(HelpHookTest, NoHelpFileShowsNothing) {
  tui::SetHelpAvailable(true);
  HelpHook(3);
  EXPECT_EQ(dev_->keyWaits, 0);
  EXPECT_EQ(platform::IoResult(), 0);
}

}  // namespace
}  // namespace viewer
