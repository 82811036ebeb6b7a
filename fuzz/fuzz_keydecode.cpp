// Fuzz target: the key decoder.
//
// 1. Keys typed on a terminal. The harness plays a keyboard: from the input
//    it picks keys (cursor and editing keys, F1 to F12, Shift-Tab, the
//    application keypad) with a modifier (none, Shift, Ctrl, Alt, Meta) and
//    a terminal family (xterm in normal and application cursor mode,
//    tmux/screen, the Linux console, rxvt), plain characters, control
//    characters, Alt with a character (ESC prefix), Esc followed by a pause
//    or by a byte without an Alt code, UTF-8 characters, and pauses. Its own
//    tables give each event's bytes and the PC key codes it must give. After
//    every event the decoder has returned exactly that event's keys and
//    holds nothing; while a sequence is incomplete it returns nothing and
//    waits.
// 2. Any bytes with pauses. The input, read again as pieces (a control byte:
//    low 4 bits the piece length, bit 4 a pause after it), fed to one
//    decoder with a timeout at each pause, gives the keys of the stretches
//    between pauses decoded each by a fresh decoder, one after the other;
//    every key is a valid key event.
#include <string>
#include <vector>

#include "base/keys.h"
#include "fuzz_support.h"
#include "platform/term/keydecode.h"

namespace {

using keys::Ext;

// The PC codes of a key alone and with Shift, Ctrl or Alt held.
struct Pc {
  int plain, shift, ctrl, alt;
};
constexpr Pc E4(int plain, int shift, int ctrl, int alt) {
  return {Ext(static_cast<uint8_t>(plain)), Ext(static_cast<uint8_t>(shift)),
          Ext(static_cast<uint8_t>(ctrl)), Ext(static_cast<uint8_t>(alt))};
}

// A terminal key: its letter ending ("ESC [ x" / "ESC O x"; 0 for none),
// its number in the "ESC [ n ~" forms of xterm, tmux and the Linux console
// (0 for none), its rxvt number, and its PC codes.
struct TermKey {
  char letter;
  int number;
  int rxvt;
  Pc pc;
  bool function;  // F1 to F12
};

const TermKey kTermKeys[] = {
    {'A', 0, 0, E4(72, 72, 141, 152), false},   // Up
    {'B', 0, 0, E4(80, 80, 145, 160), false},   // Down
    {'C', 0, 0, E4(77, 77, 116, 157), false},   // Right
    {'D', 0, 0, E4(75, 75, 115, 155), false},   // Left
    {'H', 1, 7, E4(71, 71, 119, 151), false},   // Home
    {'F', 4, 8, E4(79, 79, 117, 159), false},   // End
    {0, 2, 2, E4(82, 82, 146, 162), false},     // Ins
    {0, 3, 3, E4(83, 83, 147, 163), false},     // Del
    {0, 5, 5, E4(73, 73, 132, 153), false},     // PgUp
    {0, 6, 6, E4(81, 81, 118, 161), false},     // PgDn
    {'P', 0, 11, E4(59, 84, 94, 104), true},    // F1
    {'Q', 0, 12, E4(60, 85, 95, 105), true},    // F2
    {'R', 0, 13, E4(61, 86, 96, 106), true},    // F3
    {'S', 0, 14, E4(62, 87, 97, 107), true},    // F4
    {0, 15, 15, E4(63, 88, 98, 108), true},     // F5
    {0, 17, 17, E4(64, 89, 99, 109), true},     // F6
    {0, 18, 18, E4(65, 90, 100, 110), true},    // F7
    {0, 19, 19, E4(66, 91, 101, 111), true},    // F8
    {0, 20, 20, E4(67, 92, 102, 112), true},    // F9
    {0, 21, 21, E4(68, 93, 103, 113), true},    // F10
    {0, 23, 23, E4(133, 135, 137, 139), true},  // F11
    {0, 24, 24, E4(134, 136, 138, 140), true},  // F12
};
constexpr size_t kF1 = 10;  // index of F1 in kTermKeys

enum Mod : uint8_t { None, Shift, Ctrl, Alt, Meta };
enum Family : uint8_t { XtermNormal, XtermApp, Tmux, Linux, Rxvt };

int PcCode(const Pc& pc, Mod m) {
  switch (m) {
    case Shift:
      return pc.shift;
    case Ctrl:
      return pc.ctrl;
    case Alt:
    case Meta:
      return pc.alt;
    case None:
      break;
  }
  return pc.plain;
}

// The xterm modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
int XtermParam(Mod m) {
  return 1 + (m == Shift ? 1 : m == Alt ? 2 : m == Ctrl ? 4 : 8);
}

// Encode(): the bytes the terminal sends for the key; empty when this
// terminal has no distinct sequence for it.
std::string Encode(Family fam, size_t index, Mod m) {
  const TermKey& k = kTermKeys[index];
  const std::string csi = "\x1b[", ss3 = "\x1bO";
  const size_t fn = index - kF1 + 1;  // 1..12 for function keys
  switch (fam) {
    case XtermNormal:
    case XtermApp:
    case Tmux: {
      const bool tmuxHomeEnd = fam == Tmux && k.number != 0 && k.letter != 0;
      if (m == None) {
        if (tmuxHomeEnd) return csi + std::to_string(k.number) + "~";
        if (k.letter == 0) return csi + std::to_string(k.number) + "~";
        if (k.function || fam == XtermApp) return ss3 + k.letter;
        return csi + k.letter;
      }
      const std::string p = std::to_string(XtermParam(m));
      if (k.letter != 0) return csi + "1;" + p + k.letter;
      return csi + std::to_string(k.number) + ";" + p + "~";
    }
    case Linux:
      if (m != None) return {};
      if (k.function && fn <= 5) return csi + "[" + static_cast<char>('A' + fn - 1);
      if (k.number != 0) return csi + std::to_string(k.number) + "~";
      return csi + k.letter;
    case Rxvt: {
      if (m == Alt || m == Meta) return {};
      if (!k.function && k.rxvt == 0) {  // the arrows
        const char lower = static_cast<char>(k.letter - 'A' + 'a');
        if (m == Shift) return csi + lower;
        if (m == Ctrl) return ss3 + lower;
        return csi + k.letter;
      }
      if (m == Shift && k.function && fn <= 10) {
        // F13..F20 stand for Shift-F3..Shift-F10 (Shift-F1 and F2 are F11, F12).
        static const int kShifted[] = {0, 0, 25, 26, 28, 29, 31, 32, 33, 34};
        if (fn <= 2) return {};
        return csi + std::to_string(kShifted[fn - 1]) + "~";
      }
      return csi + std::to_string(k.rxvt) + (m == Shift ? "$" : m == Ctrl ? "^" : "~");
    }
  }
  return {};
}

// Application keypad: "ESC O x" and the character it types.
struct Pad {
  char final;
  char ch;
};
constexpr Pad kKeypad[] = {{'M', '\r'}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
                           {'o', '/'},  {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
                           {'u', '5'},  {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'X', '='}};

// Alt with a character: the PC scan code of the key that types it.
int AltCode(uint8_t c) {
  static const char* const kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const int kRowStart[] = {16, 30, 43};
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r)
    for (int i = 0; kRows[r][i] != 0; ++i)
      if (kRows[r][i] == c) return kRowStart[r] + i;
  static const char kDigits[] = "1234567890-=";
  for (int i = 0; kDigits[i] != 0; ++i)
    if (kDigits[i] == c) return 120 + i;
  if (c == 127 || c == 8) return 14;
  if (c == '\r') return 28;
  if (c == '\t') return 165;
  return 0;
}

// The key one plain byte gives (0: none).
int PlainKey(uint8_t b) {
  if (b == 127 || b == 8) return keys::kBackspace;
  if (b == '\r' || b == '\n') return keys::kEnter;
  return b;
}

// Characters that reach the decoder as UTF-8, with the code page 437 byte
// they type (0: none, for characters outside the table's upper half).
struct Utf8Char {
  const char* bytes;
  int key;
};
constexpr Utf8Char kUtf8[] = {
    {"\xc3\x87", 0x80},      {"\xc3\xbc", 0x81},     {"\xc3\xa9", 0x82},     {"\xc3\xa4", 0x84},
    {"\xc3\x84", 0x8E},      {"\xc3\xb6", 0x94},     {"\xc3\x96", 0x99},     {"\xc3\x9c", 0x9A},
    {"\xc2\xa3", 0x9C},      {"\xc3\xb1", 0xA4},     {"\xc2\xbd", 0xAB},     {"\xe2\x96\x91", 0xB0},
    {"\xe2\x94\x80", 0xC4},  {"\xe2\x95\x90", 0xCD}, {"\xe2\x96\x88", 0xDB}, {"\xc3\x9f", 0xE1},
    {"\xcf\x80", 0xE3},      {"\xc2\xb1", 0xF1},     {"\xc2\xb0", 0xF8},     {"\xe2\x88\x9a", 0xFB},
    {"\xe2\x96\xa0", 0xFE},  {"\xe2\x98\xba", 0},  // the face of code 1: not a control key
    {"\xf0\x9f\x98\x80", 0},                       // not in the code page
};

struct Event {
  std::string bytes;
  std::vector<int> keys;
  bool pauseAfter = false;
};

Event NextEvent(fuzz::Input& in) {
  Event e;
  const uint8_t op = in.Byte();
  const uint8_t a = in.Byte();
  switch (op % 8) {
    case 0:
    case 1: {  // a terminal key
      const Family fam = static_cast<Family>(a % 5);
      const size_t index = in.Byte() % std::size(kTermKeys);
      const Mod m = static_cast<Mod>((a / 5) % 5);
      e.bytes = Encode(fam, index, m);
      if (!e.bytes.empty()) {
        e.keys = {PcCode(kTermKeys[index].pc, m)};
      } else {
        e.bytes = "\x1b[Z";  // Shift-Tab, which every family sends alike
        e.keys = {Ext(keys::kShiftTab)};
      }
      break;
    }
    case 2: {  // a printable character
      const uint8_t c = static_cast<uint8_t>(0x20 + a % 95);
      e.bytes = std::string(1, static_cast<char>(c));
      e.keys = {c};
      break;
    }
    case 3: {  // a control character (ESC aside)
      uint8_t c = static_cast<uint8_t>(a % 33);
      if (c == 32) c = 127;
      if (c == 27) c = 28;
      e.bytes = std::string(1, static_cast<char>(c));
      if (c != 0) e.keys = {PlainKey(c)};
      break;
    }
    case 4: {  // Alt with a character, or Esc then a byte that has no Alt code
      const uint8_t c = a;
      if (c < 0x80 && c != 27 && AltCode(c) != 0) {
        e.bytes = std::string("\x1b") + static_cast<char>(c);
        e.keys = {Ext(static_cast<uint8_t>(AltCode(c)))};
        // "ESC [" and "ESC O" open sequences, and "ESC CR" may be Esc before
        // a CR LF line end: alone they are Alt keys only once the pause
        // shows that nothing follows.
        e.pauseAfter = c == '[' || c == 'O' || c == '\r';
      } else if (c < 0x80 && c != 27) {
        e.bytes = std::string("\x1b") + static_cast<char>(c);
        e.keys = {keys::kEsc};
        if (c != 0) e.keys.push_back(PlainKey(c));
      } else {
        e.bytes = "\x1b\x1b";  // Esc, then Esc alone before a pause
        e.keys = {keys::kEsc, keys::kEsc};
        e.pauseAfter = true;
      }
      break;
    }
    case 5: {  // Esc alone, ended by a pause
      e.bytes = "\x1b";
      e.keys = {keys::kEsc};
      e.pauseAfter = true;
      break;
    }
    case 6: {  // the application keypad
      const Pad& p = kKeypad[a % std::size(kKeypad)];
      e.bytes = std::string("\x1bO") + p.final;
      e.keys = {PlainKey(static_cast<uint8_t>(p.ch))};
      break;
    }
    case 7: {  // a UTF-8 character, or a pause
      if (a & 0x80) {
        e.pauseAfter = true;
        break;
      }
      const Utf8Char& u = kUtf8[a % std::size(kUtf8)];
      e.bytes = u.bytes;
      if (u.key != 0) e.keys = {u.key};
      break;
    }
  }
  return e;
}

bool ValidKey(int k) {
  if (keys::IsExtended(k)) return (k & ~keys::kExtended) >= 1 && (k & ~keys::kExtended) <= 255;
  return k >= 1 && k <= 255;
}

std::vector<int> Drain(platform::KeyDecoder& d) {
  std::vector<int> out;
  while (d.HasKey()) out.push_back(d.NextKey());
  return out;
}

void TypedKeys(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  platform::KeyDecoder d;
  bool afterCr = false;  // the last byte fed was a CR that ended a line
  for (int n = 0; !in.Empty(); ++n) {
    Event e = NextEvent(in);
    // The LF of a CR LF pair ends the same line as the CR: no key of its own.
    if (afterCr && !e.bytes.empty() && e.bytes[0] == '\n' && !e.keys.empty() &&
        e.keys[0] == keys::kEnter)
      e.keys.erase(e.keys.begin());
    afterCr = !e.pauseAfter && !e.bytes.empty() && e.bytes.back() == '\r';
    for (size_t i = 0; i + 1 < e.bytes.size(); ++i) {
      d.Feed(static_cast<uint8_t>(e.bytes[i]));
      // An Esc pair gives its first Esc at once; a sequence gives nothing yet.
      if (e.keys.size() == 2 && e.keys[0] == keys::kEsc) continue;
      FUZZ_CHECK(!d.HasKey());
      FUZZ_CHECK(d.Pending() && d.TimeoutMs() > 0);
    }
    if (!e.bytes.empty()) d.Feed(static_cast<uint8_t>(e.bytes.back()));
    if (e.pauseAfter) {
      FUZZ_CHECK(e.bytes.empty() || (d.Pending() && d.TimeoutMs() > 0));
      d.TimeoutElapsed();
    }
    const std::vector<int> got = Drain(d);
    if (got != e.keys) {
      std::fprintf(stderr, "event %d, bytes", n);
      for (char c : e.bytes) std::fprintf(stderr, " %02x", static_cast<uint8_t>(c));
      std::fprintf(stderr, ": keys");
      for (int k : got) std::fprintf(stderr, " %x", k);
      std::fprintf(stderr, ", expected");
      for (int k : e.keys) std::fprintf(stderr, " %x", k);
      std::fprintf(stderr, "\n");
      FUZZ_CHECK(!"the decoder gives the keys that were typed");
    }
    FUZZ_CHECK(!d.Pending() && d.TimeoutMs() == -1);
  }
}

void BytesWithPauses(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  platform::KeyDecoder timed;
  std::vector<int> expected;
  std::string stretch;
  while (!in.Empty()) {
    const uint8_t control = in.Byte();
    const std::string_view piece = in.Bytes(control & 0x0F);
    timed.Feed(piece);
    stretch += piece;
    FUZZ_CHECK(timed.Pending() == (timed.TimeoutMs() >= 0));
    if (control & 0x10) {
      timed.TimeoutElapsed();
      FUZZ_CHECK(!timed.Pending());
      for (int k : platform::DecodeKeys(stretch, true)) expected.push_back(k);
      stretch.clear();
    }
  }
  timed.TimeoutElapsed();
  for (int k : platform::DecodeKeys(stretch, true)) expected.push_back(k);
  FUZZ_CHECK(!timed.Pending() && timed.TimeoutMs() == -1);
  const std::vector<int> got = Drain(timed);
  FUZZ_CHECK(got == expected);
  for (int k : got) FUZZ_CHECK(ValidKey(k));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TypedKeys(data, size);
  BytesWithPauses(data, size);
  return 0;
}
