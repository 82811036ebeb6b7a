#include "platform/term/keydecode.h"

#include <array>
#include <string>
#include <utility>

#include "base/cp437.h"
#include "base/keys.h"
#include "base/pc_keys.h"

namespace platform {

namespace {

// The key events one key gives alone and with Shift, Ctrl or Alt held, as
// the PC keyboard reports them (0 = no code of its own: the plain one).
struct KeyInfo {
  int plain, shift, ctrl, alt;
};

constexpr KeyInfo Ext4(uint8_t plain, uint8_t shift, uint8_t ctrl, uint8_t alt) {
  return {keys::Ext(plain), keys::Ext(shift), keys::Ext(ctrl), keys::Ext(alt)};
}
constexpr KeyInfo Pc(keys::PcKey k) {
  const keys::ScanCodes c = keys::ScanOf(k);
  return Ext4(c.plain, c.shift, c.ctrl, c.alt);
}
constexpr KeyInfo Char(char c) {
  return {static_cast<uint8_t>(c), 0, 0, 0};
}
constexpr KeyInfo Fn(int n) {  // F1..F10
  return Pc(keys::FunctionKey(n));
}

constexpr KeyInfo kUp = Pc(keys::PcKey::Up);
constexpr KeyInfo kDown = Pc(keys::PcKey::Down);
constexpr KeyInfo kLeft = Pc(keys::PcKey::Left);
constexpr KeyInfo kRight = Pc(keys::PcKey::Right);
constexpr KeyInfo kHome = Pc(keys::PcKey::Home);
constexpr KeyInfo kEnd = Pc(keys::PcKey::End);
constexpr KeyInfo kPgUp = Pc(keys::PcKey::PgUp);
constexpr KeyInfo kPgDn = Pc(keys::PcKey::PgDn);
constexpr KeyInfo kIns = Pc(keys::PcKey::Ins);
constexpr KeyInfo kDel = Pc(keys::PcKey::Del);
constexpr KeyInfo kF11 = Pc(keys::PcKey::F11);
constexpr KeyInfo kF12 = Pc(keys::PcKey::F12);
constexpr KeyInfo kBackTab = Ext4(15, 15, 15, 15);

// Modifier bits as the xterm modifier parameter carries them (value - 1).
constexpr uint8_t kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// One terminal sequence. intro: '[' for "ESC [", 'O' for "ESC O", 'L' for
// the Linux console's "ESC [ [". number: the first parameter of a "~"
// sequence (rxvt's "$", "^" and "@" endings are read as "~" with Shift,
// Ctrl, Ctrl+Shift); 0 for the letter endings. mods: modifiers the sequence
// itself stands for.
struct SeqEntry {
  char intro;
  char final;
  uint16_t number;
  uint8_t mods;
  KeyInfo key;
};

constexpr SeqEntry kSequences[] = {
    // Cursor keys and Home/End, normal ("ESC [") and application ("ESC O")
    // mode; xterm adds "1;<mod>" to the CSI forms.
    {'[', 'A', 0, 0, kUp},
    {'[', 'B', 0, 0, kDown},
    {'[', 'C', 0, 0, kRight},
    {'[', 'D', 0, 0, kLeft},
    {'[', 'H', 0, 0, kHome},
    {'[', 'F', 0, 0, kEnd},
    {'O', 'A', 0, 0, kUp},
    {'O', 'B', 0, 0, kDown},
    {'O', 'C', 0, 0, kRight},
    {'O', 'D', 0, 0, kLeft},
    {'O', 'H', 0, 0, kHome},
    {'O', 'F', 0, 0, kEnd},
    // rxvt: Shift-arrows as "ESC [ a".."d", Ctrl-arrows as "ESC O a".."d".
    {'[', 'a', 0, kShift, kUp},
    {'[', 'b', 0, kShift, kDown},
    {'[', 'c', 0, kShift, kRight},
    {'[', 'd', 0, kShift, kLeft},
    {'O', 'a', 0, kCtrl, kUp},
    {'O', 'b', 0, kCtrl, kDown},
    {'O', 'c', 0, kCtrl, kRight},
    {'O', 'd', 0, kCtrl, kLeft},
    // Shift-Tab.
    {'[', 'Z', 0, 0, kBackTab},
    // F1-F4: SS3 (xterm, VTE, tmux) and xterm's modified CSI forms.
    {'O', 'P', 0, 0, Fn(1)},
    {'O', 'Q', 0, 0, Fn(2)},
    {'O', 'R', 0, 0, Fn(3)},
    {'O', 'S', 0, 0, Fn(4)},
    {'[', 'P', 0, 0, Fn(1)},
    {'[', 'Q', 0, 0, Fn(2)},
    {'[', 'R', 0, 0, Fn(3)},
    {'[', 'S', 0, 0, Fn(4)},
    // Linux console F1-F5.
    {'L', 'A', 0, 0, Fn(1)},
    {'L', 'B', 0, 0, Fn(2)},
    {'L', 'C', 0, 0, Fn(3)},
    {'L', 'D', 0, 0, Fn(4)},
    {'L', 'E', 0, 0, Fn(5)},
    // The "~" keys: editing block (1/4 screen, Linux; 7/8 rxvt), function keys.
    {'[', '~', 1, 0, kHome},
    {'[', '~', 2, 0, kIns},
    {'[', '~', 3, 0, kDel},
    {'[', '~', 4, 0, kEnd},
    {'[', '~', 5, 0, kPgUp},
    {'[', '~', 6, 0, kPgDn},
    {'[', '~', 7, 0, kHome},
    {'[', '~', 8, 0, kEnd},
    {'[', '~', 11, 0, Fn(1)},
    {'[', '~', 12, 0, Fn(2)},
    {'[', '~', 13, 0, Fn(3)},
    {'[', '~', 14, 0, Fn(4)},
    {'[', '~', 15, 0, Fn(5)},
    {'[', '~', 17, 0, Fn(6)},
    {'[', '~', 18, 0, Fn(7)},
    {'[', '~', 19, 0, Fn(8)},
    {'[', '~', 20, 0, Fn(9)},
    {'[', '~', 21, 0, Fn(10)},
    {'[', '~', 23, 0, kF11},
    {'[', '~', 24, 0, kF12},
    // F13-F20 of rxvt and the Linux console: Shift-F3..Shift-F10.
    {'[', '~', 25, kShift, Fn(3)},
    {'[', '~', 26, kShift, Fn(4)},
    {'[', '~', 28, kShift, Fn(5)},
    {'[', '~', 29, kShift, Fn(6)},
    {'[', '~', 31, kShift, Fn(7)},
    {'[', '~', 32, kShift, Fn(8)},
    {'[', '~', 33, kShift, Fn(9)},
    {'[', '~', 34, kShift, Fn(10)},
    // Keypad in application mode.
    {'O', 'M', 0, 0, Char('\r')},
    {'O', 'j', 0, 0, Char('*')},
    {'O', 'k', 0, 0, Char('+')},
    {'O', 'l', 0, 0, Char(',')},
    {'O', 'm', 0, 0, Char('-')},
    {'O', 'n', 0, 0, Char('.')},
    {'O', 'o', 0, 0, Char('/')},
    {'O', 'p', 0, 0, Char('0')},
    {'O', 'q', 0, 0, Char('1')},
    {'O', 'r', 0, 0, Char('2')},
    {'O', 's', 0, 0, Char('3')},
    {'O', 't', 0, 0, Char('4')},
    {'O', 'u', 0, 0, Char('5')},
    {'O', 'v', 0, 0, Char('6')},
    {'O', 'w', 0, 0, Char('7')},
    {'O', 'x', 0, 0, Char('8')},
    {'O', 'y', 0, 0, Char('9')},
    {'O', 'X', 0, 0, Char('=')},
};

// Alt with a key: the PC scan code of the key that types the character.
struct AltEntry {
  char ch;
  uint8_t scan;
};
constexpr AltEntry kAltKeys[] = {
    {'1', 120}, {'2', 121},  {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125},   {'7', 126},
    {'8', 127}, {'9', 128},  {'0', 129}, {'-', 130}, {'=', 131}, {'q', 16},    {'w', 17},
    {'e', 18},  {'r', 19},   {'t', 20},  {'y', 21},  {'u', 22},  {'i', 23},    {'o', 24},
    {'p', 25},  {'[', 26},   {']', 27},  {'a', 30},  {'s', 31},  {'d', 32},    {'f', 33},
    {'g', 34},  {'h', 35},   {'j', 36},  {'k', 37},  {'l', 38},  {';', 39},    {'\'', 40},
    {'`', 41},  {'\\', 43},  {'z', 44},  {'x', 45},  {'c', 46},  {'v', 47},    {'b', 48},
    {'n', 49},  {'m', 50},   {',', 51},  {'.', 52},  {'/', 53},  {'\x7f', 14}, {'\b', 14},
    {'\r', 28}, {'\t', 165},
};

constexpr std::array<uint8_t, 128> MakeAltTable() {
  std::array<uint8_t, 128> t{};
  for (const AltEntry& e : kAltKeys) {
    t[static_cast<uint8_t>(e.ch)] = e.scan;
    if (e.ch >= 'a' && e.ch <= 'z') t[static_cast<uint8_t>(e.ch - 'a' + 'A')] = e.scan;
  }
  return t;
}
constexpr std::array<uint8_t, 128> kAltTable = MakeAltTable();
static_assert(kAltTable['Z'] == keys::kAltZ && kAltTable['z'] == keys::kAltZ);

constexpr size_t kMaxParams = 16;  // longer parameter strings are not ours

int PickKey(const KeyInfo& k, uint8_t mods) {
  if ((mods & kMeta) != 0) mods |= kAlt;
  int key = 0;
  if ((mods & kCtrl) != 0)
    key = k.ctrl;
  else if ((mods & kAlt) != 0)
    key = k.alt;
  else if ((mods & kShift) != 0)
    key = k.shift;
  return key != 0 ? key : k.plain;
}

// Splits "p1;p2;..." into numbers (sub-parameters after ":" are ignored,
// empty parameters are 0, values are capped). False for anything else.
bool ParseParams(const std::string& s, std::array<unsigned, 4>& p, size_t& count) {
  p.fill(0);
  count = s.empty() ? 0 : 1;
  bool sub = false;
  for (char c : s) {
    if (c == ';') {
      if (count == p.size()) return false;
      ++count;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9') {
      if (!sub && p[count - 1] < 100000) p[count - 1] = p[count - 1] * 10 + (c - '0');
    } else {
      return false;  // private markers, intermediates
    }
  }
  return true;
}

}  // namespace

const std::vector<KeyCapability>& KeyCapabilities() {
  static const std::vector<KeyCapability> caps = [] {
    std::vector<KeyCapability> out;
    struct Plain {
      const char* name;
      KeyInfo key;
    };
    const Plain plain[] = {
        {"kcuu1", kUp},   {"kcud1", kDown}, {"kcub1", kLeft},   {"kcuf1", kRight},
        {"khome", kHome}, {"kend", kEnd},   {"kich1", kIns},    {"kdch1", kDel},
        {"kpp", kPgUp},   {"knp", kPgDn},   {"kcbt", kBackTab}, {"kent", Char('\r')},
    };
    for (const Plain& p : plain) out.push_back({p.name, p.key.plain});
    for (int n = 1; n <= 12; ++n) out.push_back({"kf" + std::to_string(n), Fn(n).plain});
    // The shifted forms of the standard set, then the xterm family's
    // extended names: the key's stem and the modifier parameter (2 Shift,
    // 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt).
    const Plain shifted[] = {{"kLFT", kLeft}, {"kRIT", kRight}, {"kHOM", kHome}, {"kEND", kEnd},
                             {"kIC", kIns},   {"kDC", kDel},    {"kPRV", kPgUp}, {"kNXT", kPgDn},
                             {"kUP", kUp},    {"kDN", kDown}};
    for (const Plain& p : shifted) out.push_back({p.name, PickKey(p.key, kShift)});
    for (int mod = 3; mod <= 7; ++mod)
      for (const Plain& p : shifted)
        out.push_back(
            {p.name + std::to_string(mod), PickKey(p.key, static_cast<uint8_t>(mod - 1))});
    return out;
  }();
  return caps;
}

void KeyDecoder::SetTerminalKeys(std::vector<TermKey> table) {
  table_ = std::move(table);
  held_.clear();
}

uint8_t AltScan(uint8_t ch) {
  return ch < 128 ? kAltTable[ch] : 0;
}

void KeyDecoder::Emit(int key) {
  if (key != 0) keys_.push_back(key);
}

int KeyDecoder::NextKey() {
  if (keys_.empty()) return 0;
  const int k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::Reset() {
  held_.clear();
  state_ = State::Ground;
  params_.clear();
  keys_.clear();
  crEnded_ = false;
}

int KeyDecoder::TimeoutMs() const {
  // Held bytes of a terminal sequence wait as the built-in forms do: a
  // short wait after "ESC" or "ESC x", the longer one inside a sequence.
  if (!held_.empty()) return held_.size() <= 2 ? kEscTimeoutMs : kSequenceTimeoutMs;
  switch (state_) {
    case State::Ground:
      return -1;
    case State::Esc:
    case State::EscCr:
      return kEscTimeoutMs;
    case State::Csi:
    case State::Ss3:
      return params_.empty() ? kEscTimeoutMs : kSequenceTimeoutMs;
    default:
      return kSequenceTimeoutMs;
  }
}

void KeyDecoder::TimeoutElapsed() {
  while (!held_.empty()) SettleHeld();
  if (state_ == State::Esc)
    Emit(keys::kEsc);
  else if (state_ == State::EscCr)
    Emit(keys::Ext(AltScan('\r')));
  else if (state_ == State::Csi && params_.empty())
    Emit(keys::Ext(AltScan('[')));
  else if (state_ == State::Ss3 && params_.empty())
    Emit(keys::Ext(AltScan('o')));
  state_ = State::Ground;
  params_.clear();
  crEnded_ = false;  // after a pause an LF is a key of its own
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) Feed(static_cast<uint8_t>(c));
}

void KeyDecoder::Ground(uint8_t b) {
  if (b == 0x1B && !table_.empty()) {
    held_.assign(1, '\x1b');  // perhaps one of the terminal's sequences
  } else if (b == 0x1B) {
    state_ = State::Esc;
  } else if (b == 0x7F || b == 0x08) {
    Emit(keys::kBackspace);
  } else if (b == '\r' || b == '\n') {
    Emit(keys::kEnter);
    crEnded_ = b == '\r';
  } else if (b < 0x80) {
    Emit(b);  // NUL gives no key
  } else if (b >= 0xC2 && b <= 0xF4) {
    utf8Need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    utf8Min_ = utf8Need_ == 1 ? 0x80 : utf8Need_ == 2 ? 0x800 : 0x10000;
    utf8_ = b & (0x3F >> utf8Need_);
    state_ = State::Utf8;
  }
  // Other bytes above 0x7F (stray continuation bytes, invalid leads) are
  // not characters of any input encoding we read: dropped.
}

void KeyDecoder::Feed(uint8_t b) {
  if (!held_.empty())
    FeedTable(b);
  else
    FeedBuiltIn(b);
}

void KeyDecoder::FeedTable(uint8_t b) {
  held_ += static_cast<char>(b);
  for (const TermKey& k : table_)
    if (k.Bytes.size() > held_.size() && k.Bytes.compare(0, held_.size(), held_) == 0)
      return;  // a longer sequence may still come: wait
  SettleHeld();
}

void KeyDecoder::SettleHeld() {
  const std::string held = std::move(held_);
  held_.clear();
  const TermKey* best = nullptr;
  for (const TermKey& k : table_) {
    const bool prefix =
        k.Bytes.size() <= held.size() && held.compare(0, k.Bytes.size(), k.Bytes) == 0;
    if (prefix && (best == nullptr || k.Bytes.size() > best->Bytes.size())) best = &k;
  }
  size_t used = 1;
  if (best != nullptr) {
    Emit(best->Key);
    used = best->Bytes.size();
  } else {
    state_ = State::Esc;  // the held bytes always begin with ESC
  }
  for (size_t i = used; i < held.size(); ++i) Feed(static_cast<uint8_t>(held[i]));
}

void KeyDecoder::FeedBuiltIn(uint8_t b) {
  // The LF of a CR LF pair ends the same line as the CR.
  const bool lineEndGoesOn = crEnded_ && b == '\n';
  crEnded_ = false;
  if (lineEndGoesOn && state_ == State::Ground) return;
  switch (state_) {
    case State::Ground:
      Ground(b);
      return;
    case State::Esc:
      if (b == '[' || b == 'O') {
        state_ = b == '[' ? State::Csi : State::Ss3;
        params_.clear();
        overlong_ = false;
      } else if (b == '\r') {
        state_ = State::EscCr;  // Alt-Enter, or Esc before a CR LF line end
      } else if (AltScan(b) != 0) {
        Emit(keys::Ext(AltScan(b)));
        state_ = State::Ground;
      } else {
        // The ESC was the key; this byte (another ESC too) starts anew.
        Emit(keys::kEsc);
        state_ = State::Ground;
        Ground(b);
      }
      return;
    case State::EscCr:
      state_ = State::Ground;
      if (b == '\n') {
        Emit(keys::kEsc);
        Emit(keys::kEnter);
        return;
      }
      Emit(keys::Ext(AltScan('\r')));
      Ground(b);
      return;
    case State::Csi:
    case State::Ss3:
    case State::CsiLinux: {
      const char intro = state_ == State::Csi ? '[' : state_ == State::Ss3 ? 'O' : 'L';
      if (state_ == State::Csi && b == '[' && params_.empty()) {
        state_ = State::CsiLinux;
      } else if (state_ != State::CsiLinux && b >= 0x20 && b <= 0x3F &&
                 !(b == '$' && state_ == State::Csi)) {
        if (params_.size() < kMaxParams)
          params_ += static_cast<char>(b);
        else
          overlong_ = true;
      } else if ((b >= 0x40 && b <= 0x7E) || (b == '$' && state_ == State::Csi)) {
        state_ = State::Ground;
        Resolve(intro, b);
        params_.clear();
      } else {
        // A control byte (an ESC too) cuts the sequence off: the unfinished
        // sequence is dropped and the byte is read afresh.
        state_ = State::Ground;
        params_.clear();
        Ground(b);
      }
      return;
    }
    case State::Utf8:
      if (b >= 0x80 && b <= 0xBF) {
        utf8_ = utf8_ << 6 | (b & 0x3F);
        if (--utf8Need_ == 0) {
          state_ = State::Ground;
          const bool valid =
              utf8_ >= utf8Min_ && utf8_ <= 0x10FFFF && !(utf8_ >= 0xD800 && utf8_ <= 0xDFFF);
          if (valid) Emit(Utf8ToCp437(utf8_));
        }
      } else {
        state_ = State::Ground;  // the unfinished character is dropped
        Ground(b);
      }
      return;
  }
}

void KeyDecoder::Resolve(char intro, uint8_t final) {
  if (overlong_) return;
  std::array<unsigned, 4> p;
  size_t count = 0;
  if (!ParseParams(params_, p, count)) return;

  uint8_t mods = 0;
  unsigned number = 0;
  unsigned modParam = 0;
  if (intro == '[' && (final == '~' || final == '$' || final == '^' || final == '@')) {
    mods = final == '$' ? kShift : final == '^' ? kCtrl : final == '@' ? kCtrl | kShift : 0;
    final = '~';
    number = p[0];
    modParam = count > 1 ? p[1] : 0;
    if (count > 2) return;
  } else if (intro == 'L') {
    if (count != 0) return;
  } else {
    // Letter endings: "1;<mod>" (xterm) or a lone "<mod>" (older forms).
    if (count > 2 || (count == 2 && p[0] > 1)) return;
    modParam = count == 2 ? p[1] : p[0];
  }
  if (modParam >= 2) mods |= static_cast<uint8_t>((modParam - 1) & 0x0F);

  for (const SeqEntry& e : kSequences) {
    if (e.intro == intro && static_cast<uint8_t>(e.final) == final && e.number == number) {
      Emit(PickKey(e.key, mods | e.mods));
      return;
    }
  }
  // Not in the table: swallowed.
}

std::vector<int> DecodeKeys(std::string_view bytes, bool thenTimeout) {
  KeyDecoder d;
  d.Feed(bytes);
  if (thenTimeout) d.TimeoutElapsed();
  std::vector<int> out;
  while (d.HasKey()) out.push_back(d.NextKey());
  return out;
}

}  // namespace platform
