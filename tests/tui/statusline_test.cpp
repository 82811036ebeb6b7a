#include "tui/statusline.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "screen_text.h"
#include "tui/screen.h"

namespace tui {
namespace {

// Status line cases on an 80 x 25 screen: the last row as characters and
// as attributes ('n' normal 0x07, 'h' high 0x0E).
TEST(StatusLineTest, Marks) {
  const struct {
    const char* text;
    std::string chars;  // the row's first 12 cells
    std::string attrs;
    char restAttr;  // attribute of the rest of the row
  } cases[] = {
      {"~F~-find", "F-find      ", "hnnnnnnnnnnn", 'n'},
      {"plain text", "plain text  ", "nnnnnnnnnnnn", 'n'},
      {"a~b", "ab          ", "nhhhhhhhhhhh", 'h'},
      {"", "            ", "nnnnnnnnnnnn", 'n'},
      {"~Esc~-exit", "Esc-exit    ", "hhhnnnnnnnnn", 'n'},
      {"~~x", "x           ", "nnnnnnnnnnnn", 'n'},
      {"~F~-find ~F3~", "F-find F3   ", "hnnnnnnhhnnn", 'n'},
  };
  const std::map<uint8_t, char> legend = {{0x07, 'n'}, {0x0E, 'h'}};
  for (const auto& c : cases) {
    platform::UseMemoryConsole(80, 25);
    InitToolkit();
    FillScreen('#', 0x40);
    StatusLine(c.text, 0x07, 0x0E);
    EXPECT_EQ(tuitest::Text(25, 1, 12), c.chars) << c.text;
    EXPECT_EQ(tuitest::Attrs(25, 1, 12, legend), c.attrs) << c.text;
    EXPECT_EQ(tuitest::Attrs(25, 13, 80, legend), std::string(68, c.restAttr)) << c.text;
    EXPECT_EQ(tuitest::Text(25, 13, 80), std::string(68, ' ')) << c.text;
    EXPECT_EQ(tuitest::CharAt(80, 24), '#') << c.text;
  }
}

TEST(StatusLineTest, RealLastRowOfALargeConsole) {
  platform::UseMemoryConsole(120, 50);
  InitToolkit();
  FillScreen('#', 0x40);
  StatusLine("~Esc~-exit", 0x07, 0x0E);
  EXPECT_EQ(tuitest::Text(50, 1, 8), "Esc-exit");
  EXPECT_EQ(tuitest::Text(50, 9, 120), std::string(112, ' '));
  EXPECT_EQ(tuitest::CharAt(1, 49), '#');
  // Centring is back on afterwards.
  EXPECT_TRUE(Layout().RowCentring);
  EXPECT_TRUE(Layout().ColCentring);
}

TEST(StatusLineTest, LongTextIsCutToTheRow) {
  platform::UseMemoryConsole(80, 25);
  InitToolkit();
  StatusLine(std::string(300, '~'), 0x07, 0x0E);  // switches only: blank row
  EXPECT_EQ(tuitest::Text(25, 1, 80), std::string(80, ' '));
  StatusLine(std::string(300, 'x'), 0x07, 0x0E);
  EXPECT_EQ(tuitest::Text(25, 1, 80), std::string(80, 'x'));
}

}  // namespace
}  // namespace tui
