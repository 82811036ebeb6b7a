// The key decoder: turns the bytes a terminal (or a pipe) sends into the key
// events of keys.h. It understands the sequences of the common terminal
// families (xterm, VTE, tmux/screen, the Linux console, rxvt): "ESC [" and
// "ESC O" sequences are parsed generally (numeric parameters, the xterm
// modifier parameter, a final byte) and the result is looked up in one
// table. Pure: no I/O, no clock; the caller reports when its wait for more
// bytes ran out.
//
// Plain bytes: 127 and 8 are Backspace (8), CR and LF are Enter (13) each,
// except that the LF of a CR LF pair gives no key (an answer file with
// Windows line ends gives one Enter per line); NUL gives no key, other
// control bytes are themselves. ESC followed at once by a key with a PC Alt
// code (letters, digits, unshifted punctuation, Backspace, CR, Tab) is that
// Alt key; so is it in a pipe, where Esc meant as a key goes last or before
// a line end (ESC CR LF is Esc and Enter, as ESC LF is; ESC CR alone waits
// like a lone ESC to be told from it). Non-ASCII characters arrive as
// UTF-8 and become their code page 437 byte; only the upper half of the
// table is searched, so the glyphs of the control range are never typed as
// control keys. Characters without a code page 437 byte and invalid UTF-8
// give no key. An unknown sequence is swallowed whole.
//
// A terminal's own key sequences (from its terminfo entry, see
// KeyCapabilities()) may be given to the decoder; they are matched first,
// byte for byte, and the table above decides only what none of them is.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Milliseconds to wait after a lone ESC (or "ESC [" / "ESC O") before it
// counts as the Esc key (or Alt-[ / Alt-O), and after a sequence that has
// begun but not ended before it is dropped.
inline constexpr int kEscTimeoutMs = 40;
inline constexpr int kSequenceTimeoutMs = 250;

// One key sequence of a terminal and the key event it stands for.
struct TermKey {
  std::string Bytes;
  int Key = 0;
};

// A key capability of terminfo and the key event it stands for: the
// standard names (kcuu1, kf1, kLFT, ...) and the extended ones of the
// xterm family (kUP5, kRIT3, ...).
struct KeyCapability {
  std::string Name;
  int Key;
};
// KeyCapabilities(): every capability the decoder takes from an entry.
const std::vector<KeyCapability>& KeyCapabilities();

// TermKeysFrom(): the table for a terminal whose capability `name` has the
// string lookup(name) (empty: the entry has none). Only sequences that
// begin with ESC and have more bytes are taken: a single byte (Backspace,
// Enter, Tab, which some old entries give their cursor keys) keeps its
// meaning. Where two capabilities share a sequence the first one counts.
template <typename Lookup>
std::vector<TermKey> TermKeysFrom(Lookup lookup) {
  std::vector<TermKey> table;
  for (const KeyCapability& cap : KeyCapabilities()) {
    std::string bytes = lookup(cap.Name.c_str());
    if (bytes.size() < 2 || bytes[0] != '\x1b') continue;
    bool known = false;
    for (const TermKey& k : table) known = known || k.Bytes == bytes;
    if (!known) table.push_back({std::move(bytes), cap.Key});
  }
  return table;
}

class KeyDecoder {
 public:
  // SetTerminalKeys(): the terminal's own sequences, matched before the
  // built-in table (an empty table: the built-in table alone).
  void SetTerminalKeys(std::vector<TermKey> table);

  // Feed(): takes the next bytes of input; the keys they complete are queued.
  void Feed(std::string_view bytes);
  void Feed(uint8_t byte);

  // TimeoutElapsed(): no byte came within TimeoutMs(): a lone ESC becomes
  // Esc, "ESC [" Alt-[ and "ESC O" Alt-O; a longer unfinished sequence and an
  // unfinished UTF-8 character are dropped. Also used at the end of input.
  void TimeoutElapsed();

  // Pending(): bytes of an unfinished sequence or character are held.
  bool Pending() const { return state_ != State::Ground || !held_.empty(); }
  // TimeoutMs(): how long to wait for more bytes before TimeoutElapsed();
  // -1 when nothing is pending.
  int TimeoutMs() const;

  // HasKey() / NextKey(): the queue of decoded keys; NextKey() returns 0
  // when the queue is empty.
  bool HasKey() const { return !keys_.empty(); }
  int NextKey();

  // Reset(): drops pending bytes and queued keys.
  void Reset();

 private:
  enum class State { Ground, Esc, EscCr, Csi, CsiLinux, Ss3, Utf8 };

  void FeedTable(uint8_t b);
  // Settles the held bytes of a terminal sequence: the longest of the
  // terminal's sequences they begin with gives its key, else their first
  // byte (ESC) goes to the built-in decoding; the rest is fed again.
  void SettleHeld();
  void FeedBuiltIn(uint8_t b);
  void Ground(uint8_t b);
  void Resolve(char intro, uint8_t final);
  void Emit(int key);

  State state_ = State::Ground;
  std::string params_;  // parameter and intermediate bytes of a sequence
  bool overlong_ = false;
  char32_t utf8_ = 0;
  int utf8Need_ = 0;
  char32_t utf8Min_ = 0;
  std::deque<int> keys_;
  bool crEnded_ = false;  // the last byte was a CR that gave Enter
  std::vector<TermKey> table_;
  std::string held_;  // bytes that begin one of the terminal's sequences
};

// DecodeKeys(): every key that bytes give, followed by a timeout when
// `thenTimeout` is set (the tests' and the pipes' way to end input).
std::vector<int> DecodeKeys(std::string_view bytes, bool thenTimeout = true);

// AltScan(): the PC scan code of Alt with the key that types ch (letters in
// either case, digits, the unshifted punctuation, Backspace, Enter, Tab);
// 0 for a character without one.
uint8_t AltScan(uint8_t ch);

}  // namespace platform
