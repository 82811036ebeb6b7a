// The terminal's keys from its terminfo entry: for every entry of the base
// set and the common ones of the extra set, each key capability the entry
// has gives its key; the built-in table still decides everything else.
#include "platform/posix/terminfo_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/pc_keys.h"
#include "platform/term/keydecode.h"

// The terminfo library's header defines many short macros; it comes last.
#include <curses.h>
#include <term.h>

namespace {

namespace fs = std::filesystem;
using keys::Ext;
using keys::PcKey;
using platform::KeyDecoder;
using platform::TermKey;

// The key a capability stands for, from the PC keyboard's table: the stem
// names the key, the suffix the modifier parameter (2 Shift, 3 Alt,
// 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt; Ctrl counts before Alt).
int ExpectedKey(const std::string& cap) {
  static const std::map<std::string, int> kPlain = {
      {"kcuu1", Ext(keys::kUp)},
      {"kcud1", Ext(keys::kDown)},
      {"kcub1", Ext(keys::kLeft)},
      {"kcuf1", Ext(keys::kRight)},
      {"khome", Ext(keys::kHome)},
      {"kend", Ext(keys::kEnd)},
      {"kich1", Ext(keys::kIns)},
      {"kdch1", Ext(keys::kDel)},
      {"kpp", Ext(keys::kPgUp)},
      {"knp", Ext(keys::kPgDn)},
      {"kcbt", Ext(keys::kShiftTab)},
      {"kent", keys::kEnter},
      {"kf1", Ext(keys::kF1)},
      {"kf2", Ext(keys::kF2)},
      {"kf3", Ext(keys::kF3)},
      {"kf4", Ext(keys::kF4)},
      {"kf5", Ext(keys::kF5)},
      {"kf6", Ext(keys::kF6)},
      {"kf7", Ext(keys::kF7)},
      {"kf8", Ext(keys::kF8)},
      {"kf9", Ext(keys::kF9)},
      {"kf10", Ext(keys::kF10)},
      {"kf11", Ext(133)},
      {"kf12", Ext(134)},
  };
  if (auto it = kPlain.find(cap); it != kPlain.end()) return it->second;
  static const std::map<std::string, PcKey> kStems = {
      {"kLFT", PcKey::Left}, {"kRIT", PcKey::Right}, {"kHOM", PcKey::Home}, {"kEND", PcKey::End},
      {"kIC", PcKey::Ins},   {"kDC", PcKey::Del},    {"kPRV", PcKey::PgUp}, {"kNXT", PcKey::PgDn},
      {"kUP", PcKey::Up},    {"kDN", PcKey::Down}};
  std::string stem = cap;
  int mod = 2;
  if (!stem.empty() && stem.back() >= '3' && stem.back() <= '7') {
    mod = stem.back() - '0';
    stem.pop_back();
  }
  const auto it = kStems.find(stem);
  if (it == kStems.end()) return -1;
  const keys::ScanCodes c = keys::ScanOf(it->second);
  const int bits = mod - 1;
  const uint8_t scan = (bits & 4) ? c.ctrl : (bits & 2) ? c.alt : c.shift;
  return Ext(scan);
}

std::vector<int> Decode(const std::vector<TermKey>& table, const std::string& bytes) {
  KeyDecoder d;
  d.SetTerminalKeys(table);
  d.Feed(bytes);
  d.TimeoutElapsed();
  std::vector<int> out;
  while (d.HasKey()) out.push_back(d.NextKey());
  return out;
}

std::string Show(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1B)
      s += "\\E";
    else if (c < 0x20 || c >= 0x7F)
      s += "\\x" + std::to_string(c);
    else
      s += static_cast<char>(c);
  }
  return s;
}

// The entries of the base set: the names in its own directories.
std::vector<std::string> BaseEntries() {
  std::set<std::string> names;
  for (const char* dir : {"/lib/terminfo", "/usr/lib/terminfo"}) {
    std::error_code ec;
    for (const auto& letter : fs::directory_iterator(dir, ec))
      for (const auto& entry : fs::directory_iterator(letter.path(), ec))
        names.insert(entry.path().filename().string());
  }
  return {names.begin(), names.end()};
}

// Common terminals of the extra set.
const std::vector<std::string> kCommonExtra = {"alacritty",
                                               "gnome",
                                               "gnome-256color",
                                               "iterm2",
                                               "kitty",
                                               "konsole",
                                               "konsole-256color",
                                               "linux-16color",
                                               "mintty",
                                               "mlterm",
                                               "ms-terminal",
                                               "putty",
                                               "putty-256color",
                                               "st-256color",
                                               "terminator",
                                               "vt320",
                                               "vt420",
                                               "vte",
                                               "vte-256color",
                                               "xterm-direct",
                                               "xterm-new",
                                               "screen.xterm-256color"};

// Every key capability of the entry that begins with ESC gives its key (or,
// where two capabilities of the entry share the sequence, one of theirs).
void CheckEntry(const std::string& term) {
  const auto strings = platform::TerminfoKeyStrings(term);
  const auto table = platform::TerminfoKeys(term);
  std::map<std::string, std::set<int>> keysOf;
  for (const auto& [cap, bytes] : strings) keysOf[bytes].insert(ExpectedKey(cap));
  for (const auto& [cap, bytes] : strings) {
    ASSERT_NE(ExpectedKey(cap), -1) << cap;
    if (bytes.size() < 2 || bytes[0] != '\x1b') continue;  // single bytes keep their meaning
    const std::vector<int> got = Decode(table, bytes);
    ASSERT_EQ(got.size(), 1u) << term << " " << cap << "=" << Show(bytes);
    EXPECT_TRUE(keysOf[bytes].count(got[0]))
        << term << " " << cap << "=" << Show(bytes) << " gives " << std::hex << got[0]
        << ", expected " << ExpectedKey(cap);
  }
}

TEST(TerminfoKeys, EveryBaseEntryGivesItsKeys) {
  const auto entries = BaseEntries();
  ASSERT_FALSE(entries.empty()) << "no terminfo base entries (ncurses-base)";
  for (const std::string& term : entries) {
    SCOPED_TRACE(term);
    CheckEntry(term);
  }
}

TEST(TerminfoKeys, CommonExtraEntriesGiveTheirKeys) {
  int found = 0;
  for (const std::string& term : kCommonExtra) {
    SCOPED_TRACE(term);
    if (platform::TerminfoKeyStrings(term).empty()) continue;
    ++found;
    CheckEntry(term);
  }
  if (found == 0) GTEST_SKIP() << "none of the common extra entries (ncurses-term) is installed";
}

// The entry's sequences take precedence over the built-in table where the
// two disagree, and the built-in table decides what the entry lacks.
TEST(TerminfoKeys, EntryBeforeBuiltInTable) {
  const auto linux = platform::TerminfoKeys("linux");
  const auto vt100 = platform::TerminfoKeys("vt100");
  const auto xterm = platform::TerminfoKeys("xterm");
  ASSERT_FALSE(linux.empty());
  ASSERT_FALSE(vt100.empty());
  ASSERT_FALSE(xterm.empty());
  const std::vector<TermKey> none;
  // A terminal one of whose sequences begins another, in either order: the
  // longest that the bytes complete wins, the rest goes on as it is.
  const std::vector<TermKey> nested = {{"\x1bOx", Ext(keys::kF5)}, {"\x1bOxy", Ext(keys::kF6)}};
  const std::vector<TermKey> nestedLongFirst = {nested[1], nested[0]};
  struct Case {
    const char* what;
    const std::vector<TermKey>& table;
    std::string bytes;
    std::vector<int> keys;
  };
  const Case cases[] = {
      // The Linux console's Shift-Tab; Alt-Tab without an entry.
      {"linux Shift-Tab", linux, "\x1b\t", {Ext(keys::kShiftTab)}},
      {"no entry ESC Tab", none, "\x1b\t", {Ext(165)}},
      {"linux F1", linux, "\x1b[[A", {Ext(keys::kF1)}},
      {"linux Alt-a",
       linux,
       "\x1b"
       "a",
       {Ext(30)}},
      {"linux Esc", linux, "\x1b", {keys::kEsc}},
      {"linux Esc Esc", linux, "\x1b\x1b", {keys::kEsc, keys::kEsc}},
      {"linux Esc then Up", linux, "\x1b\x1b[A", {keys::kEsc, Ext(keys::kUp)}},
      {"linux Alt-[", linux, "\x1b[", {Ext(26)}},
      {"linux Ctrl-Left (built-in)", linux, "\x1b[1;5D", {Ext(keys::kCtrlLeft)}},
      // vt100's F5 to F10 are "ESC O" with keypad letters.
      {"vt100 F5", vt100, "\x1bOt", {Ext(keys::kF5)}},
      {"vt100 F6", vt100, "\x1bOu", {Ext(keys::kF6)}},
      {"vt100 F7", vt100, "\x1bOv", {Ext(keys::kF7)}},
      {"vt100 F8", vt100, "\x1bOl", {Ext(keys::kF8)}},
      {"vt100 F9", vt100, "\x1bOw", {Ext(keys::kF9)}},
      {"vt100 F10", vt100, "\x1bOx", {Ext(keys::kF10)}},
      {"no entry keypad 4", none, "\x1bOt", {'4'}},
      {"vt100 keypad 9 (built-in)", vt100, "\x1bOy", {'9'}},
      {"vt100 Up then F5", vt100, "\x1bOA\x1bOt", {Ext(keys::kUp), Ext(keys::kF5)}},
      {"vt100 Up in normal mode (built-in)", vt100, "\x1b[A", {Ext(keys::kUp)}},
      // xterm's extended names: Ctrl-Up, Shift-Right, Alt-Home.
      {"xterm Ctrl-Up", xterm, "\x1b[1;5A", {Ext(141)}},
      {"xterm Shift-Right", xterm, "\x1b[1;2C", {Ext(keys::kRight)}},
      {"xterm Alt-Home", xterm, "\x1b[1;3H", {Ext(151)}},
      {"xterm Ctrl-Shift-Alt-Up (built-in: no kUP8)", xterm, "\x1b[1;8A", {Ext(141)}},
      {"xterm text around keys", xterm, "a\x1bOPb\r\n", {'a', Ext(keys::kF1), 'b', keys::kEnter}},
      {"xterm UTF-8 then key", xterm, "\xc3\xa9\x1bOQ", {0x82, Ext(keys::kF2)}},
      {"nested: the longer completed", nested, "\x1bOxy", {Ext(keys::kF6)}},
      {"nested: only the shorter completed", nested, "\x1bOxz", {Ext(keys::kF5), 'z'}},
      {"nested: cut short after the shorter", nested, "\x1bOx", {Ext(keys::kF5)}},
      {"nested, longer first: the longer completed", nestedLongFirst, "\x1bOxy", {Ext(keys::kF6)}},
      {"nested, longer first: only the shorter completed",
       nestedLongFirst,
       "\x1bOxz",
       {Ext(keys::kF5), 'z'}},
      {"nested, longer first: cut short after the shorter",
       nestedLongFirst,
       "\x1bOx",
       {Ext(keys::kF5)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.table, c.bytes), c.keys) << c.what;
}

// A sequence cut short waits like the built-in ones, and what the entry
// does not know goes on to the built-in decoding byte for byte.
TEST(TerminfoKeys, HeldBytesWaitAndSettle) {
  KeyDecoder d;
  d.SetTerminalKeys(platform::TerminfoKeys("vt100"));
  d.Feed(std::string("\x1bO"));
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.TimeoutMs(), platform::kEscTimeoutMs);
  EXPECT_FALSE(d.HasKey());
  d.Feed(static_cast<uint8_t>('t'));
  EXPECT_FALSE(d.Pending());
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.NextKey(), Ext(keys::kF5));
  // An entry without the sequence: the unfinished CSI waits, then is dropped.
  d.Feed(std::string("\x1b[1;"));
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.TimeoutMs(), platform::kSequenceTimeoutMs);
  d.TimeoutElapsed();
  EXPECT_FALSE(d.Pending());
  EXPECT_FALSE(d.HasKey());
}

// The extended capabilities are read from the entry itself, Ctrl+Alt
// (modifier 7) with the arrows too: the table holds them as the entry has
// them, not only as the built-in decoding would take the bytes.
TEST(TerminfoKeys, ExtendedCapabilitiesComeFromTheEntry) {
  const auto strings = platform::TerminfoKeyStrings("xterm");
  const auto table = platform::TerminfoKeys("xterm");
  ASSERT_FALSE(table.empty());
  const struct {
    const char* cap;
    const char* bytes;
  } cases[] = {
      {"kUP7", "\x1b[1;7A"},  {"kDN7", "\x1b[1;7B"}, {"kRIT7", "\x1b[1;7C"},
      {"kLFT7", "\x1b[1;7D"}, {"kUP5", "\x1b[1;5A"}, {"kRIT3", "\x1b[1;3C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    bool read = false;
    for (const auto& [cap, bytes] : strings) read = read || (cap == c.cap && bytes == c.bytes);
    EXPECT_TRUE(read) << "not read from the entry";
    bool inTable = false;
    for (const TermKey& k : table)
      inTable = inTable || (k.Bytes == c.bytes && k.Key == ExpectedKey(c.cap));
    EXPECT_TRUE(inTable) << "not in the decoder's table";
  }
}

// Reading an entry leaves the terminfo library's current terminal as the
// caller had it: one the caller set up, or none.
TEST(TerminfoKeys, TheCallersCurrentTerminalIsKept) {
  for (const bool callerHasOne : {true, false}) {
    SCOPED_TRACE(callerHasOne ? "the caller's vt100" : "none");
    TERMINAL* const outer = set_curterm(nullptr);
    TERMINAL* mine = nullptr;
    if (callerHasOne) {
      int error = 0;
      ASSERT_EQ(setupterm(const_cast<char*>("vt100"), 2, &error), OK);
      mine = cur_term;
    }
    EXPECT_FALSE(platform::TerminfoKeyStrings("xterm").empty());
    EXPECT_EQ(cur_term, mine);
    if (callerHasOne) {
      const char* up = tigetstr(const_cast<char*>("kcuu1"));
      ASSERT_NE(up, nullptr);
      EXPECT_STREQ(up, "\x1bOA") << "vt100's, not xterm's";
      del_curterm(mine);
    }
    set_curterm(outer);
  }
}

TEST(TerminfoKeys, UnknownEntryHasNoKeys) {
  EXPECT_TRUE(platform::TerminfoKeyStrings("no-such-terminal-xyz").empty());
  EXPECT_TRUE(platform::TerminfoKeys("").empty());
  // An entry without key capabilities leaves the built-in table alone.
  EXPECT_TRUE(platform::TerminfoKeys("dumb").empty());
}

}  // namespace
