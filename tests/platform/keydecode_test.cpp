// The key decoder, as a table of what each terminal family sends.
#include "platform/term/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/keys.h"

namespace {

using keys::Ext;
using platform::DecodeKeys;
using platform::KeyDecoder;

// One row of a decoder table: a label for failure messages, the bytes as a terminal sends them and
// the keys they must give.
struct KeyCase {
  const char* terminal;
  // A std::string and not a char pointer, so that a row can hold a NUL byte. Such a row must pass
  // the length itself, as std::string("\0a", 2) does, because conversion from a plain literal
  // stops at the first NUL.
  std::string bytes;
  // The whole result in order. Vector equality compares sizes too, so a surplus key fails the row,
  // and {} demands that no key comes out.
  std::vector<int> keys;
};

// Makes the bytes of a failing row readable by putting a space after each one: "\x1b[A" is shown
// as "ESC [ A ".
std::string Show(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    // This test has to come first, since 0x1B is also below 0x20 and would otherwise be shown as a
    // number.
    if (c == 0x1B)
      s += "ESC ";
    else if (c < 0x20 || c >= 0x7F)
      s += "\\x" + std::to_string(c) + " ";
    else
      s += static_cast<char>(c), s += ' ';
  }
  return s;
}

// Decodes each row with its own DecodeKeys call. EXPECT_EQ lets the remaining rows run after a
// mismatch. Rows that end in the middle of something, such as "\x1bO" giving Alt-O, rely on
// DecodeKeys also resolving what is still pending when the bytes run out.
void RunTable(const std::vector<KeyCase>& table) {
  for (const KeyCase& k : table)
    EXPECT_EQ(DecodeKeys(k.bytes), k.keys) << k.terminal << ": " << Show(k.bytes);
}

// The modifier is the second parameter, one more than a sum of Shift 1, Alt 2 and Ctrl 4. In
// "\x1b[1;6D" the 6 means 5, Ctrl plus Shift, and Ctrl wins, so the key is Ctrl-Left. Shift on an
// arrow has no code of its own and falls back to the plain key. The tilde numbers have gaps (15 is
// F5, 17 is F6), so they cannot be computed from the key number.
TEST(KeyDecoder, Xterm) {
  RunTable({
      {"xterm Up", "\x1b[A", {Ext(keys::kUp)}},
      {"xterm Down", "\x1b[B", {Ext(keys::kDown)}},
      {"xterm Right", "\x1b[C", {Ext(keys::kRight)}},
      {"xterm Left", "\x1b[D", {Ext(keys::kLeft)}},
      {"xterm app Up", "\x1bOA", {Ext(keys::kUp)}},
      {"xterm app Left", "\x1bOD", {Ext(keys::kLeft)}},
      {"xterm Home", "\x1b[H", {Ext(keys::kHome)}},
      {"xterm End", "\x1b[F", {Ext(keys::kEnd)}},
      {"xterm app Home", "\x1bOH", {Ext(keys::kHome)}},
      {"xterm app End", "\x1bOF", {Ext(keys::kEnd)}},
      {"xterm Ins", "\x1b[2~", {Ext(keys::kIns)}},
      {"xterm Del", "\x1b[3~", {Ext(keys::kDel)}},
      {"xterm PgUp", "\x1b[5~", {Ext(keys::kPgUp)}},
      {"xterm PgDn", "\x1b[6~", {Ext(keys::kPgDn)}},
      {"xterm F1", "\x1bOP", {Ext(keys::kF1)}},
      {"xterm F2", "\x1bOQ", {Ext(keys::kF2)}},
      {"xterm F3", "\x1bOR", {Ext(keys::kF3)}},
      {"xterm F4", "\x1bOS", {Ext(keys::kF4)}},
      {"xterm F5", "\x1b[15~", {Ext(keys::kF5)}},
      {"xterm F6", "\x1b[17~", {Ext(keys::kF6)}},
      {"xterm F7", "\x1b[18~", {Ext(keys::kF7)}},
      {"xterm F8", "\x1b[19~", {Ext(keys::kF8)}},
      {"xterm F9", "\x1b[20~", {Ext(keys::kF9)}},
      {"xterm F10", "\x1b[21~", {Ext(keys::kF10)}},
      {"xterm Shift-Tab", "\x1b[Z", {Ext(keys::kShiftTab)}},
      {"xterm Ctrl-Left", "\x1b[1;5D", {Ext(keys::kCtrlLeft)}},
      {"xterm Ctrl-Right", "\x1b[1;5C", {Ext(keys::kCtrlRight)}},
      {"xterm Ctrl-Home", "\x1b[1;5H", {Ext(keys::kCtrlHome)}},
      {"xterm Ctrl-End", "\x1b[1;5F", {Ext(keys::kCtrlEnd)}},
      {"xterm Ctrl-PgUp", "\x1b[5;5~", {Ext(keys::kCtrlPgUp)}},
      {"xterm Ctrl-PgDn", "\x1b[6;5~", {Ext(keys::kCtrlPgDn)}},
      {"xterm Shift-F1", "\x1b[1;2P", {Ext(84)}},
      {"xterm Ctrl-F5", "\x1b[15;5~", {Ext(98)}},
      {"xterm Alt-F4", "\x1b[1;3S", {Ext(107)}},
      {"xterm Shift-Up is Up", "\x1b[1;2A", {Ext(keys::kUp)}},
      {"xterm Ctrl-Shift-Left is Ctrl-Left", "\x1b[1;6D", {Ext(keys::kCtrlLeft)}},
      {"xterm Alt-Left", "\x1b[1;3D", {Ext(155)}},
      {"xterm F11", "\x1b[23~", {Ext(133)}},
      {"xterm F12", "\x1b[24~", {Ext(134)}},
  });
}

// Meta adds 8 to the modifier sum, so the 9 in "\x1b[6;9~" is Meta alone and must give the same
// code as Alt, which is sent as 3. The Ctrl-F1 row needs a digit to be accepted between "\x1bO"
// and the final letter.
TEST(KeyDecoder, Vte) {
  RunTable({
      {"VTE Home", "\x1bOH", {Ext(keys::kHome)}},
      {"VTE End", "\x1bOF", {Ext(keys::kEnd)}},
      {"VTE F1", "\x1bOP", {Ext(keys::kF1)}},
      {"VTE Ctrl-F1", "\x1bO5P", {Ext(94)}},  // older VTE: modifier in SS3
      {"VTE Ctrl-Up", "\x1b[1;5A", {Ext(141)}},
      {"VTE Ctrl-Down", "\x1b[1;5B", {Ext(145)}},
      {"VTE Del", "\x1b[3~", {Ext(keys::kDel)}},
      {"VTE Shift-Del is Del", "\x1b[3;2~", {Ext(keys::kDel)}},
      {"VTE Ctrl-Del", "\x1b[3;5~", {Ext(147)}},
      {"VTE Alt-PgDn", "\x1b[6;3~", {Ext(161)}},
      {"VTE Meta-PgDn as Alt", "\x1b[6;9~", {Ext(161)}},
  });
}

// Home and End arrive here as tilde numbers 1 and 4, while the xterm table has the finals H and F.
// The decoder is not told which terminal it serves, so both spellings must work at once.
TEST(KeyDecoder, TmuxScreen) {
  RunTable({
      {"tmux Home", "\x1b[1~", {Ext(keys::kHome)}},
      {"tmux End", "\x1b[4~", {Ext(keys::kEnd)}},
      {"tmux Up", "\x1bOA", {Ext(keys::kUp)}},
      {"tmux F1", "\x1bOP", {Ext(keys::kF1)}},
      {"tmux F5", "\x1b[15~", {Ext(keys::kF5)}},
      {"tmux Ctrl-Left", "\x1b[1;5D", {Ext(keys::kCtrlLeft)}},
      {"tmux Ctrl-Home", "\x1b[1;5H", {Ext(keys::kCtrlHome)}},
      {"screen Ins", "\x1b[2~", {Ext(keys::kIns)}},
      {"screen PgUp", "\x1b[5~", {Ext(keys::kPgUp)}},
  });
}

// The second bracket in "\x1b[[A" must not end the sequence: with it the A means F1, without it
// Up. Shifted function keys arrive as F13 and up, and map to the codes that xterm's modifier form
// gives: Shift-F1 is 84, so Shift-F3 is 84 + 2 = 86 and Shift-F10 is 84 + 9 = 93.
TEST(KeyDecoder, LinuxConsole) {
  RunTable({
      {"linux F1", "\x1b[[A", {Ext(keys::kF1)}},
      {"linux F2", "\x1b[[B", {Ext(keys::kF2)}},
      {"linux F3", "\x1b[[C", {Ext(keys::kF3)}},
      {"linux F4", "\x1b[[D", {Ext(keys::kF4)}},
      {"linux F5", "\x1b[[E", {Ext(keys::kF5)}},
      {"linux F6", "\x1b[17~", {Ext(keys::kF6)}},
      {"linux F10", "\x1b[21~", {Ext(keys::kF10)}},
      {"linux Home", "\x1b[1~", {Ext(keys::kHome)}},
      {"linux End", "\x1b[4~", {Ext(keys::kEnd)}},
      {"linux Shift-F3 (F13)", "\x1b[25~", {Ext(86)}},
      {"linux Shift-F10 (F20)", "\x1b[34~", {Ext(93)}},
      {"linux Backspace", "\x7f", {keys::kBackspace}},
  });
}

// The modifier sits in the last byte: ~ is plain, ^ is Ctrl, $ is Shift and @ is both. For
// lower-case arrow letters the introducer decides instead: "\x1bOa" is Ctrl-Up but "\x1b[a" is
// Shift-Up. A '$' therefore has to end a sequence here, although other sequences may carry such
// bytes in the middle.
TEST(KeyDecoder, Rxvt) {
  RunTable({
      {"rxvt Home", "\x1b[7~", {Ext(keys::kHome)}},
      {"rxvt End", "\x1b[8~", {Ext(keys::kEnd)}},
      {"rxvt F1", "\x1b[11~", {Ext(keys::kF1)}},
      {"rxvt F4", "\x1b[14~", {Ext(keys::kF4)}},
      {"rxvt Ctrl-Left", "\x1bOd", {Ext(keys::kCtrlLeft)}},
      {"rxvt Ctrl-Right", "\x1bOc", {Ext(keys::kCtrlRight)}},
      {"rxvt Ctrl-Up", "\x1bOa", {Ext(141)}},
      {"rxvt Shift-Up is Up", "\x1b[a", {Ext(keys::kUp)}},
      {"rxvt Ctrl-Home", "\x1b[7^", {Ext(keys::kCtrlHome)}},
      {"rxvt Ctrl-End", "\x1b[8^", {Ext(keys::kCtrlEnd)}},
      {"rxvt Ctrl-PgUp", "\x1b[5^", {Ext(keys::kCtrlPgUp)}},
      {"rxvt Ctrl-PgDn", "\x1b[6^", {Ext(keys::kCtrlPgDn)}},
      {"rxvt Shift-Del is Del", "\x1b[3$", {Ext(keys::kDel)}},
      {"rxvt Ctrl-F1", "\x1b[11^", {Ext(94)}},
      {"rxvt Shift-F3", "\x1b[25~", {Ext(86)}},
      {"rxvt Ctrl-Shift-F3 is Ctrl-F3", "\x1b[13@", {Ext(96)}},
  });
}

// An LF is swallowed only directly after a CR. In "\r\r\n" the first CR is one Enter and the CR LF
// pair the second, while in "\rx\n" the x separates them and the LF counts. A CR inside an
// unfinished sequence drops the sequence but still counts as Enter, and still absorbs its LF.
TEST(KeyDecoder, PlainKeys) {
  RunTable({
      {"letters", "aZ9", {'a', 'Z', '9'}},
      {"Backspace 127", "\x7f", {keys::kBackspace}},
      {"Backspace 8", "\x08", {keys::kBackspace}},
      {"Enter CR", "\r", {keys::kEnter}},
      {"Enter LF", "\n", {keys::kEnter}},
      {"CR LF is one Enter", "\r\n", {keys::kEnter}},
      {"LF CR are two Enters", "\n\r", {keys::kEnter, keys::kEnter}},
      {"CR CR LF are two Enters", "\r\r\n", {keys::kEnter, keys::kEnter}},
      {"CR LF LF are two Enters", "\r\n\n", {keys::kEnter, keys::kEnter}},
      {"CR x LF are Enter, x, Enter", "\rx\n", {keys::kEnter, 'x', keys::kEnter}},
      {"a sequence cut off by CR LF", "\x1b[1\r\n", {keys::kEnter}},
      {"Tab", "\t", {keys::kTab}},
      {"Ctrl-S Ctrl-Q Ctrl-V reach the program", "\x13\x11\x16", {0x13, 0x11, 0x16}},
      {"NUL gives nothing", std::string("\0a", 2), {'a'}},
      {"keypad Enter", "\x1bOM", {keys::kEnter}},
      {"keypad digit", "\x1bOq", {'1'}},
  });
}

// ESC plus a byte is one Alt key if that byte has an Alt code, otherwise Esc followed by the
// byte's own key. CR is the special case: "\x1b\r" is Alt-Enter, but a following LF shows that the
// CR belonged to a line end, so the result turns into Esc and Enter.
TEST(KeyDecoder, AltLetters) {
  // Some literals are split after \x1b because a hex escape takes every hex digit that follows:
  // "\x1ba" would be read as the single escape 0x1BA and not as ESC and 'a'.
  RunTable({
      {"Alt-Z", "\x1bz", {Ext(keys::kAltZ)}},
      {"Alt-Shift-Z", "\x1bZ", {Ext(keys::kAltZ)}},
      {"Alt-A",
       "\x1b"
       "a",
       {Ext(30)}},
      {"Alt-Q", "\x1bq", {Ext(16)}},
      {"Alt-M", "\x1bm", {Ext(50)}},
      {"Alt-P", "\x1bp", {Ext(25)}},
      {"Alt-L", "\x1bl", {Ext(38)}},
      {"Alt-1",
       "\x1b"
       "1",
       {Ext(120)}},
      {"Alt-Backspace", "\x1b\x7f", {Ext(14)}},
      {"Alt-Enter", "\x1b\r", {Ext(28)}},
      {"Alt-Enter, then a key", "\x1b\ry", {Ext(28), 'y'}},
      {"Alt-Enter twice", "\x1b\r\x1b\r", {Ext(28), Ext(28)}},
      {"Esc then CR LF is Esc, Enter", "\x1b\r\n", {keys::kEsc, keys::kEnter}},
      {"Esc then LF is Esc, Enter", "\x1b\n", {keys::kEsc, keys::kEnter}},
      {"Esc then a character without Alt code", "\x1b!", {keys::kEsc, '!'}},
      {"Esc Esc", "\x1b\x1b", {keys::kEsc, keys::kEsc}},
      {"Alt-O on its own (timeout)", "\x1bO", {Ext(24)}},
      {"Alt-[ on its own (timeout)", "\x1b[", {Ext(26)}},
  });
  // Every letter has its own scan code, the same in both cases.
  for (char c = 'a'; c <= 'z'; ++c) {
    EXPECT_NE(platform::AltScan(static_cast<uint8_t>(c)), 0) << c;
    // The upper-case partner is found by offset: 'z' is 122, and 122 - 97 + 65 = 90 is 'Z'.
    EXPECT_EQ(platform::AltScan(static_cast<uint8_t>(c)),
              platform::AltScan(static_cast<uint8_t>(c - 'a' + 'A')))
        << c;
  }
}

// The trailing x shows where the decoder thinks the sequence ended. Stopping too early would leak
// bytes such as '~' as typed keys, and stopping too late would eat the x. An ESC or a control byte
// ends the sequence before it and is then decoded itself.
TEST(KeyDecoder, UnknownSequencesAreSwallowed) {
  RunTable({
      {"unknown tilde number", "\x1b[99~x", {'x'}},
      {"unknown final", "\x1b[1;5Jx", {'x'}},
      {"private marker", "\x1b[?1;2cx", {'x'}},
      {"intermediate", "\x1b[2 qx", {'x'}},
      {"modifyOtherKeys", "\x1b[27;5;9~x", {'x'}},
      {"focus report", "\x1b[Ix", {'x'}},
      {"very long parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15~x", {'x'}},
      {"unknown SS3", "\x1bOzx", {'x'}},
      {"ESC cuts a sequence and starts anew", "\x1b[1;\x1b[A", {Ext(keys::kUp)}},
      {"control byte cuts a sequence", "\x1b[1\rx", {keys::kEnter, 'x'}},
      {"unfinished at timeout", "\x1b[1;5", {}},
  });
}

// Input is UTF-8, keys are cp437 bytes: C3 A9 is 3 * 64 + 41 = 233, U+00E9, which is 0x82 in
// cp437. The smiley has the cp437 position 1, the same number as Ctrl-A, so it must be dropped. A
// broken character costs only its own bytes: in "\xc3z" the z is no continuation byte and still
// comes out as a key.
TEST(KeyDecoder, Utf8Input) {
  RunTable({
      {"e acute is cp437 0x82", "\xc3\xa9", {0x82}},
      {"u umlaut is 0x81", "\xc3\xbc", {0x81}},
      {"shade block is 0xB1", "\xe2\x96\x92", {0xB1}},
      {"no-break space is 0xFF", "\xc2\xa0", {0xFF}},
      {"euro sign is not in cp437: dropped",
       "\xe2\x82\xac"
       "a",
       {'a'}},
      {"emoji dropped",
       "\xf0\x9f\x98\x80"
       "a",
       {'a'}},
      {"smiley glyph is not typed as Ctrl-A",
       "\xe2\x98\xba"
       "a",
       {'a'}},
      {"overlong form dropped", "\xc0\xafx\xe0\x80\xafy", {'x', 'y'}},
      {"stray continuation dropped", "\xa9z", {'z'}},
      {"cut-off character dropped", "\xc3z", {'z'}},
      {"surrogate dropped", "\xed\xa0\x80z", {'z'}},
  });
}

// A single ESC may be the Esc key or the start of a sequence, so it is held back until the caller
// reports that the wait is over.
TEST(KeyDecoder, LoneEscNeedsTimeout) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_FALSE(d.HasKey());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.TimeoutMs(), platform::kEscTimeoutMs);
  // No real time passes in this test: the caller does the waiting and tells the decoder about it.
  d.TimeoutElapsed();
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.NextKey(), keys::kEsc);
  EXPECT_FALSE(d.Pending());
  // With nothing pending there is no deadline, which is reported as -1.
  EXPECT_EQ(d.TimeoutMs(), -1);
  // An empty queue gives 0, so 0 can never stand for a key. That fits the table row in which a NUL
  // byte gives nothing.
  EXPECT_EQ(d.NextKey(), 0);
}

TEST(KeyDecoder, SplitSequencesAreCompleted) {
  const std::vector<std::string> sequences = {"\x1b[1;5D", "\x1b[[C",      "\x1bOP",
                                              "\x1b[21~",  "\xe2\x96\x92", "\x1b[6^"};
  for (const std::string& seq : sequences) {
    const std::vector<int> whole = DecodeKeys(seq);
    // Has to be an ASSERT, because whole[0] is read below.
    ASSERT_EQ(whole.size(), 1u) << Show(seq);
    // Both parts are non-empty at every cut: the 6 bytes of "\x1b[1;5D" are cut at 1 to 5. The
    // first part must give no key yet, even where it could be one by itself, such as "\x1bO" or a
    // lone ESC.
    for (size_t cut = 1; cut < seq.size(); ++cut) {
      KeyDecoder d;
      d.Feed(seq.substr(0, cut));
      EXPECT_FALSE(d.HasKey()) << Show(seq) << " cut at " << cut;
      EXPECT_TRUE(d.Pending());
      d.Feed(seq.substr(cut));
      ASSERT_TRUE(d.HasKey()) << Show(seq) << " cut at " << cut;
      EXPECT_EQ(d.NextKey(), whole[0]) << Show(seq) << " cut at " << cut;
      EXPECT_FALSE(d.Pending());
    }
  }
}

// An answer file written with Windows line ends gives the keys it gives
// with LF line ends, however the reads cut it.
TEST(KeyDecoder, WindowsLineEndsGiveTheSameKeys) {
  const std::vector<std::string> scripts = {"y\n\n\n\n\n\n\n\n", "y\n\x1b[B\n\n\x1b\n", "\n\n",
                                            "y\n2\n\x1b\n\x1b", "\xc3\xa9\n\x1bz\n"};
  for (const std::string& lf : scripts) {
    std::string crlf;
    // Puts a CR before each LF, so "\n\n" grows from 2 bytes to 4 and the cuts below also fall
    // between a CR and its LF.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::vector<int> want = DecodeKeys(lf);
    EXPECT_EQ(DecodeKeys(crlf), want) << Show(crlf);
    for (size_t cut = 1; cut < crlf.size(); ++cut) {
      KeyDecoder d;
      // A cut after the CR means that the decoder must remember it across calls, or the LF at the
      // start of the second part would add an Enter. After ESC CR it must also hold its decision
      // until that LF arrives.
      d.Feed(crlf.substr(0, cut));
      d.Feed(crlf.substr(cut));
      // One script ends in a lone ESC, which becomes a key only after the timeout. DecodeKeys
      // already includes that key in the expected list.
      d.TimeoutElapsed();
      std::vector<int> got;
      while (d.HasKey()) got.push_back(d.NextKey());
      EXPECT_EQ(got, want) << Show(crlf) << " cut at " << cut;
    }
  }
}

// ESC CR is ambiguous until the next byte: an LF makes it Esc and Enter, and silence makes it
// Alt-Enter.
TEST(KeyDecoder, EscCrWaitsLikeALoneEsc) {
  KeyDecoder d;
  d.Feed("\x1b\r");
  EXPECT_FALSE(d.HasKey());
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.TimeoutMs(), platform::kEscTimeoutMs);
  d.TimeoutElapsed();
  EXPECT_EQ(d.NextKey(), Ext(28));
  EXPECT_FALSE(d.Pending());
  d.Feed("\r\n");
  d.Reset();
  d.Feed("\n");  // after a Reset an LF is a line end of its own
  EXPECT_EQ(d.NextKey(), keys::kEnter);
}

// After "\x1b[" the input can still be Alt-[, a real key that should not lag, so the short wait
// applies. Once a parameter digit follows, only a sequence is possible and the decoder allows more
// time for the rest.
TEST(KeyDecoder, LongerWaitInsideASequence) {
  KeyDecoder d;
  d.Feed("\x1b[");
  EXPECT_EQ(d.TimeoutMs(), platform::kEscTimeoutMs);
  d.Feed("1");
  EXPECT_EQ(d.TimeoutMs(), platform::kSequenceTimeoutMs);
}

TEST(KeyDecoder, KeysAfterASequenceInOneRead) {
  // A sequence ends at its final byte, and decoding goes on with the next byte of the same read.
  // The last CR needs no wait, since no ESC stands before it.
  EXPECT_EQ(DecodeKeys("\x1b[Ay\x1bOB\r"),
            (std::vector<int>{Ext(keys::kUp), 'y', Ext(keys::kDown), keys::kEnter}));
}

TEST(KeyDecoder, ReverseMapCoversTheUpperHalf) {
  // A round trip through both tables for 128 bytes. It also proves that no two of them share a
  // code point, because the way back could return only one of the two. The counter is an int
  // because a byte could never reach 0x100.
  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(platform::Utf8ToCp437(platform::kCp437ToUnicode[b]), b) << b;
}

}  // namespace
