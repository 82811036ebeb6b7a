// Fuzz target: the input line with any picture, value, field and keys.
//
// A model of the editor in the harness (the working copy, the cursor index,
// insert mode, the first-key rule and the Esc restore, written from the
// behaviour the input line must have; scrolling does not change the value)
// predicts the value, the exit key and how many keys the edit reads. It
// holds, among others: a typed character lands only where the picture
// takes it, stored as the picture says (upper case, "_" for a space at L, a
// Z letter once); literals are put in place by the editor; the first key
// replaces the value only when it enters a character (control keys such as
// Ctrl-S, Ctrl-D and Ctrl-V move or edit instead); Esc on a changed value
// gives back the value given and goes on, Esc on an untouched one ends; the
// exit key is a code of the exit set (navigation keys reported as their
// scan codes) or Esc. Besides: no cell of the screen outside the field
// (row `row`, columns col .. col + width - 1, a field that fits its row)
// changes. The picture is always maxLen characters long (another length is
// the caller's definition fault, which ends the program by design).
// Input: maxLen, col, width, row, exit-key bytes, the picture (placeholders
// and literals), the value, then the keys (0 introduces a scan code).
#include <cstring>
#include <string>
#include <vector>

#include "base/keys.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "tui/charset.h"
#include "tui/editline.h"
#include "tui/screen.h"

namespace {

constexpr char kPictureChars[] = "XUAKLFGZH897MSND-/:.( )x#";
constexpr uint8_t kBlank = 176;  // the default blank of empty placeholder positions

platform::MemoryDevice* device = nullptr;

uint8_t Up(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}
bool In(uint8_t c, std::string_view set) {
  return set.find(static_cast<char>(c)) != std::string_view::npos;
}
bool Digit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool Letter(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}

// Accepts(): whether picture character p takes the typed character ch, and
// what is stored; `unique` applies Z's rule of letters not yet in the value.
bool Accepts(char p, uint8_t ch, const std::string& value, bool unique, char& stored) {
  const uint8_t u = Up(ch);
  bool ok = false;
  bool upper = true;
  switch (p) {
    case 'X':
      ok = true, upper = false;
      break;
    case 'U':
      ok = true;
      break;
    case 'A':
      ok = (u >= 33 && u <= 41) || u == 45 || u == 46 || (u >= 48 && u <= 58) ||
           (u >= 64 && u <= 92) || (u >= 94 && u <= 96) || u == 126;
      break;
    case 'K':
      ok = Digit(u) || Letter(u);
      break;
    case 'L':
      ok = u >= 32 && u <= 95;
      break;
    case 'F':
      ok = u == '+' || u == ',' || Digit(u) || Letter(u);
      break;
    case 'G':
      ok = Letter(u);
      break;
    case 'Z':
      ok = Letter(u) && !(unique && In(u, value));
      break;
    case 'H':
      ok = u == ' ' || Digit(u) || (u >= 'A' && u <= 'F');
      break;
    case '8':
      ok = Digit(ch), upper = false;
      break;
    case '9':
      ok = Digit(ch) || In(ch, "()+-."), upper = false;
      break;
    case '7':
      ok = Digit(ch) || ch == '.', upper = false;
      break;
    case 'M':
      ok = Digit(ch) || In(ch, "./:"), upper = false;
      break;
    case 'S':
      ok = Digit(ch) || In(ch, "*./:"), upper = false;
      break;
    case 'N':
      ok = Digit(ch) || ch == ':', upper = false;
      break;
    case 'D':
      ok = ch > 32, upper = false;
      break;
    default:
      return false;  // a literal
  }
  if (!ok) return false;
  stored = static_cast<char>(upper ? u : ch);
  if (p == 'L' && u == ' ') stored = '_';
  return true;
}

bool Placeholder(char p) {
  return In(static_cast<uint8_t>(p), "XUAKLFGZH897MSND");
}

struct Key {
  bool ext;
  uint8_t code;
};

// The editor as the behaviour defines it, without the screen.
class Model {
 public:
  Model(const std::string& value, int maxLen, const tui::CharSet& exitKeys, std::string picture)
      : value_(value), maxLen_(maxLen), exit_(exitKeys), pic_(std::move(picture)) {
    for (char p : pic_) hasLiterals_ |= !Placeholder(p);
    Restart();
  }

  // Key(): takes one key; true when the edit ends with it.
  bool Take(const Key& key) {
    uint8_t code = key.code;
    bool function = false;
    if (key.ext) code = Translate(key.code, function);
    if (!key.ext && code == keys::kEsc && !untouched_) {
      Restart();
      return false;
    }
    FirstKey(key, code);
    if (!function && !Action(code)) Enter(key.ext, code);
    if (code >= 201 && code <= 210 && !function) return false;
    if (exit_.test(code) || (code == keys::kEsc && untouched_)) {
      exitKey_ = Reported(code);
      return true;
    }
    return false;
  }

  const std::string& Value() const { return w_; }
  uint8_t ExitKey() const { return exitKey_; }

 private:
  char Pic(int i) const {  // picture character of position i (1-based)
    return pic_[static_cast<size_t>(std::min(i, maxLen_) - 1)];
  }
  bool Literal(int i) const { return !Placeholder(Pic(i)); }
  int Len() const { return static_cast<int>(w_.size()); }

  void Store(int i, char c) {  // character i (1-based) of W, or appended
    if (i <= Len())
      w_[static_cast<size_t>(i - 1)] = c;
    else
      w_ += c;
  }

  void Restart() {
    w_ = value_.substr(0, static_cast<size_t>(maxLen_));
    untouched_ = true;
    // Code 0 leaves the copy of the exit set here, so that after a restore
    // the first-key rule applies again.
    firstKeyDone_ = exit_.test(0);
    exit_.reset(0);
    pos_ = Len();
    SkipLiterals();
  }

  void SkipLiterals() {
    while (pos_ < maxLen_ && Literal(pos_ + 1)) {
      ++pos_;
      Store(pos_, Pic(pos_));
    }
  }

  uint8_t Translate(uint8_t scan, bool& function) const {
    auto either = [&](uint8_t c, uint8_t otherwise) { return exit_.test(c) ? c : otherwise; };
    switch (scan) {
      case 115:
        return 1;
      case 77:
        return 4;
      case 116:
        return 6;
      case 83:
        return 7;
      case 71:
        return either(14, 11);
      case 79:
        return either(18, 12);
      case 75:
        return 19;
      case 82:
        return 22;
      case 119:
        return 23;
      case 117:
        return 26;
      case 73:
        return either(2, 73);
      case 81:
        return either(3, 81);
      case 72:
        return either(5, 72);
      case 80:
        return either(24, 80);
      case 118:
        return either(15, 118);
      case 132:
        return either(21, 132);
      case 68:
        return either(16, 68);
      case 67:
        return either(17, 67);
      case 15:
      case 59:
      case 44:
      case 13:
        return scan;
      default:
        if (scan >= 60 && scan <= 66) {
          function = true;
          return static_cast<uint8_t>(scan + 142);
        }
        return 0;
    }
  }

  static bool HasAction(uint8_t code) {
    return In(code, "\x01\x04\x06\x07\x08\x0b\x0c\x13\x14\x16\x19\x7f");
  }

  // The first-key rule: a first key that enters a character replaces the
  // value; Backspace, Enter and Esc, and every extended key, end the rule.
  void FirstKey(const Key& key, uint8_t code) {
    if (key.ext) {
      firstKeyDone_ = true;
      return;
    }
    if (firstKeyDone_ || code == keys::kTab) return;
    char stored = 0;
    if (!HasAction(code) && code != 13 && code != 27 && code > 1 &&
        Accepts(Pic(pos_ + 1), code, w_, false, stored)) {
      w_.clear();
      pos_ = 0;
      SkipLiterals();
      firstKeyDone_ = true;
      untouched_ = false;
      return;
    }
    if (code == 8 || code == 13 || code == 27) firstKeyDone_ = true;
    if (code == 8) untouched_ = false;
  }

  static bool Sep(char c) { return In(static_cast<uint8_t>(c), "/ ;:\\."); }
  char At(int i) const { return w_[static_cast<size_t>(i - 1)]; }  // 1-based

  bool Action(uint8_t code) {
    switch (code) {
      case 4:
        if (pos_ < Len()) {
          ++pos_;
          while (pos_ < maxLen_ && Literal(pos_ + 1)) ++pos_;
        }
        break;
      case 19:
        if (pos_ > 0) {
          --pos_;
          while (Literal(pos_ + 1) && pos_ > 0) --pos_;
        }
        break;
      case 11:
        pos_ = 0;
        SkipLiterals();
        break;
      case 12:
        pos_ = Len();
        break;
      case 6:
        while (pos_ + 1 <= Len() && static_cast<uint8_t>(At(pos_ + 1)) != kBlank &&
               !Sep(At(pos_ + 1)))
          ++pos_;
        while (pos_ + 1 <= Len() && Sep(At(pos_ + 1))) ++pos_;
        break;
      case 1:
        if (pos_ > 0) --pos_;
        while (pos_ > 0 && Sep(At(pos_ + 1))) --pos_;
        while (pos_ > 0 && !Sep(At(pos_ + 1))) --pos_;
        if (pos_ > 0 && Sep(At(pos_ + 1))) ++pos_;
        break;
      case 7:
        if (!hasLiterals_ && pos_ < Len()) w_.erase(static_cast<size_t>(pos_), 1);
        break;
      case 20:
        if (hasLiterals_) return true;  // does nothing at all
        {
          auto stop = [](char c) { return static_cast<uint8_t>(c) == kBlank || In(c, "/ ;:."); };
          while (pos_ < Len() && !stop(At(pos_ + 1))) w_.erase(static_cast<size_t>(pos_), 1);
          while (pos_ < Len() && stop(At(pos_ + 1))) w_.erase(static_cast<size_t>(pos_), 1);
        }
        break;
      case 8:
      case 127:
        if (pos_ > 0 && pos_ <= Len()) {
          if (!hasLiterals_) {
            w_.erase(static_cast<size_t>(pos_ - 1), 1);
            --pos_;
          } else {
            --pos_;
            while (Literal(pos_ + 1) && pos_ > 0) --pos_;
            int last = 0;  // the last placeholder position within W
            for (int i = 1; i <= Len(); ++i)
              if (!Literal(i)) last = i;
            if (pos_ + 1 == last) w_.resize(static_cast<size_t>(pos_));
            SkipLiterals();
          }
        }
        break;
      case 22:
        if (hasLiterals_) return true;
        insert_ = !insert_;
        break;
      case 25:
        w_.clear();
        pos_ = 0;
        SkipLiterals();
        break;
      default:
        return false;
    }
    firstKeyDone_ = true;
    return true;
  }

  void Enter(bool ext, uint8_t code) {
    char stored = 0;
    if (ext || code == keys::kTab || code == 13 || code == 27 || pos_ >= maxLen_ || code <= 1 ||
        !Accepts(Pic(pos_ + 1), code, w_, true, stored))
      return;
    firstKeyDone_ = true;
    untouched_ = false;
    ++pos_;
    if (!hasLiterals_ && insert_ && pos_ < maxLen_) {
      w_.insert(static_cast<size_t>(pos_ - 1), 1, stored);
      if (Len() > maxLen_) w_.resize(static_cast<size_t>(maxLen_));
    } else {
      Store(pos_, stored);
    }
    if (hasLiterals_) SkipLiterals();
  }

  static uint8_t Reported(uint8_t code) {
    switch (code) {
      case 2:
        return 73;
      case 3:
        return 81;
      case 5:
        return 72;
      case 14:
        return 71;
      case 15:
        return 118;
      case 18:
        return 79;
      case 21:
        return 132;
      case 24:
        return 80;
      default:
        return code;
    }
  }

  const std::string value_;
  const int maxLen_;
  tui::CharSet exit_;
  const std::string pic_;
  std::string w_;
  int pos_ = 0;
  bool insert_ = true;
  bool hasLiterals_ = false;
  bool firstKeyDone_ = false;
  bool untouched_ = true;
  uint8_t exitKey_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  device = &platform::UseMemoryConsole(80, 25);
  tui::InitToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t maxLen = static_cast<uint8_t>(1 + in.Byte() % 80);
  // The field lies inside its row: text written past the right edge goes on
  // in the next row of the buffer by design (the screen buffer is flat).
  const uint8_t col = static_cast<uint8_t>(1 + in.Byte() % 80);
  const uint8_t width = static_cast<uint8_t>(1 + in.Byte() % (81 - col));
  const uint8_t row = static_cast<uint8_t>(1 + in.Byte() % 25);
  tui::CharSet exitKeys;
  for (int i = in.Byte() % 4; i > 0; --i) exitKeys.set(in.Byte());

  std::string picture;
  if (in.Byte() & 1) {  // an empty picture stands for maxLen times "X"
    for (int i = 0; i < maxLen; ++i) {
      const uint8_t b = in.Byte();
      picture += b < 200 ? kPictureChars[b % (sizeof kPictureChars - 1)] : static_cast<char>(b);
    }
  }
  const std::string given = in.Text();
  std::string value = given;

  std::vector<Key> script;
  while (!in.Empty()) {
    const uint8_t b = in.Byte();
    script.push_back(b == 0 ? Key{true, in.Byte()} : Key{false, b});
  }
  device->ClearKeys();
  device->sleptMs = 0;  // the device lives across runs; its counters must not overflow
  device->keyWaits = 0;
  device->fullRefreshes = device->partialRefreshes = 0;
  for (const Key& k : script) device->PushKey(k.ext ? keys::Ext(k.code) : k.code);

  // The model; once the keys run out the console answers Esc.
  Model model(given, maxLen, exitKeys, picture.empty() ? std::string(maxLen, 'X') : picture);
  size_t used = 0;
  bool ended = false;
  while (!ended && used < script.size()) ended = model.Take(script[used++]);
  for (int i = 0; !ended; ++i) {
    FUZZ_CHECK(i < 2);  // a restore, then an untouched Esc ends
    ended = model.Take({false, keys::kEsc});
  }

  platform::Console& con = platform::TheConsole();
  for (size_t i = 0; i < con.CellCount(); ++i)
    con.Cells()[i] = platform::MakeCell(static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(i));
  const std::vector<platform::Cell> before(con.Cells(), con.Cells() + con.CellCount());

  uint8_t exitKey = 0;
  tui::EditLine(value, maxLen, width, col, row, exitKeys, exitKey, picture);
  const size_t read = script.size() - device->PendingKeys();
  device->ClearKeys();  // keys the edit left unread must not outlive the run

  if (value != model.Value() || exitKey != model.ExitKey() || read != used) {
    std::fprintf(stderr, "value \"%s\" exit %d after %zu keys; expected \"%s\" exit %d after %zu\n",
                 value.c_str(), exitKey, read, model.Value().c_str(), model.ExitKey(), used);
    FUZZ_CHECK(!"the input line gives the model's value and exit key");
  }

  const size_t rowCells = static_cast<size_t>(con.Width());
  const size_t fieldAt = static_cast<size_t>(row - 1) * rowCells + static_cast<size_t>(col - 1);
  const size_t fieldEnd = fieldAt + width;
  const platform::Cell* now = con.Cells();
  const bool same = std::memcmp(now, before.data(), fieldAt * sizeof(platform::Cell)) == 0 &&
                    std::memcmp(now + fieldEnd, before.data() + fieldEnd,
                                (before.size() - fieldEnd) * sizeof(platform::Cell)) == 0;
  if (!same) {
    std::fprintf(stderr, "a cell outside the field at (%d, %d) width %d changed, maxLen %d\n", col,
                 row, width, maxLen);
    FUZZ_CHECK(!"nothing drawn outside the field");
  }
  return 0;
}
