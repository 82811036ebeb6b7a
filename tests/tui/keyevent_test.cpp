#include "tui/keyevent.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/keys.h"
#include "platform/console.h"
#include "tui/help.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace tui {
namespace {

using keys::Ext;

std::vector<uint8_t> topics;
void RecordTopic(uint8_t topic) {
  topics.push_back(topic);
}

// One event per key, both bytes of an extended key read at once.
TEST(KeyEventTest, ReadsPlainAndExtendedKeys) {
  auto& dev = platform::UseMemoryConsole(80, 25);
  InitToolkit();
  for (int k : {int{'a'}, Ext(keys::kF1), int{keys::kEsc}, Ext(keys::kEsc)}) dev.PushKey(k);
  const struct {
    uint8_t code;
    bool extended;
  } want[] = {{'a', false}, {keys::kF1, true}, {keys::kEsc, false}, {keys::kEsc, true}};
  for (const auto& w : want) {
    const KeyEvent e = ReadKeyEvent();
    EXPECT_EQ(e.code, w.code);
    EXPECT_EQ(e.extended, w.extended) << int{w.code};
  }
  EXPECT_EQ(dev.PendingKeys(), 0u);
}

// F1 goes to the help hook with the topic given, Alt-Z to the shell only
// with the shell key enabled; plain keys with the same codes are not theirs.
TEST(KeyEventTest, CommonKeys) {
  const ScopedSettings keep;
  auto& dev = platform::UseMemoryConsole(80, 25);
  InitToolkit();
  topics.clear();
  SetHelpHook(&RecordTopic);
  SetShellKeyEnabled(false);
  EXPECT_TRUE(HandleCommonKey({keys::kF1, true}, 7));
  EXPECT_TRUE(HandleCommonKey({keys::kAltZ, true}, 7));
  EXPECT_FALSE(HandleCommonKey({keys::kF1, false}, 7));
  EXPECT_FALSE(HandleCommonKey({keys::kAltZ, false}, 7));
  EXPECT_FALSE(HandleCommonKey({keys::kF2, true}, 7));
  EXPECT_TRUE(HandleShellKey({keys::kAltZ, true}));
  EXPECT_FALSE(HandleShellKey({keys::kF1, true}));
  SetHelpHook(nullptr);
  EXPECT_EQ(topics, std::vector<uint8_t>{7});
  EXPECT_EQ(dev.suspends, 0);  // the shell key is off
}

}  // namespace
}  // namespace tui
