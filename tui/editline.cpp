#include "tui/editline.h"

#include <algorithm>

#include "base/keys.h"
#include "base/strutil.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "tui/help.h"
#include "tui/screen.h"
#include "tui/settings.h"
#include "tui/shell.h"

namespace tui {

namespace {

using namespace edit_key;

// What each placeholder takes: the typed character (turned to upper case
// first where `upper` is set) must fall in one of the inclusive byte ranges,
// given as pairs of characters.
struct PictureRule {
  char pic;
  bool upper;
  std::string_view ranges;
};

constexpr PictureRule kPictureRules[] = {
    {'X', false, "\x01\xff"},        // any character
    {'U', true, "\x01\xff"},         // any character, upper case
    {'A', true, "!)--..0:@\\^`~~"},  // characters of file and path names
    {'K', true, "09AZ"},             // digits and letters
    {'L', true, " _"},               // space to "_", a space stored as "_"
    {'F', true, "++,,09AZ"},         // plus, comma, digits, letters
    {'G', true, "AZ"},               // letters
    {'Z', true, "AZ"},               // letters, each once in the value
    {'H', true, "  09AF"},           // hexadecimal digits and space
    {'8', false, "09"},              // digits
    {'9', false, "()++-.09"},        // telephone numbers
    {'7', false, "..09"},            // decimal numbers
    {'M', false, "./09::"},          // dates and times
    {'S', false, "**./09::"},        // dates and times with wildcard
    {'N', false, "09::"},            // times
    {'D', false, "!\xff"},           // anything above a space
};

const PictureRule* FindRule(char p) {
  for (const auto& r : kPictureRules)
    if (r.pic == p) return &r;
  return nullptr;
}

// How an extended key (its second code) becomes an internal code: `code`
// when that code ends the input or the key has no other meaning
// (`otherwise` equal to `code`), else `otherwise`. F2 to F8 are function
// keys: they end the input or do nothing.
struct KeyTranslation {
  uint8_t scan;
  uint8_t code;
  uint8_t otherwise;
  bool function = false;
};

constexpr KeyTranslation kKeyTranslations[] = {
    {keys::kCtrlLeft, kWordLeft, kWordLeft},
    {keys::kRight, kRight, kRight},
    {keys::kCtrlRight, kWordRight, kWordRight},
    {keys::kDel, kDelete, kDelete},
    {keys::kHome, kHomeExit, kHome},
    {keys::kEnd, kEndExit, kEnd},
    {keys::kLeft, kLeft, kLeft},
    {keys::kIns, kInsert, kInsert},
    {keys::kCtrlHome, kCtrlHome, kCtrlHome},
    {keys::kCtrlEnd, kCtrlEnd, kCtrlEnd},
    {keys::kF2, kF2, kF2, true},
    {keys::kF3, kF3, kF3, true},
    {keys::kF4, kF4, kF4, true},
    {keys::kF5, kF5, kF5, true},
    {keys::kF6, kF6, kF6, true},
    {keys::kF7, kF7, kF7, true},
    {keys::kF8, kF8, kF8, true},
    {keys::kPgUp, kPgUp, keys::kPgUp},
    {keys::kPgDn, kPgDn, keys::kPgDn},
    {keys::kUp, kUp, keys::kUp},
    {keys::kDown, kDown, keys::kDown},
    {keys::kCtrlPgDn, kCtrlPgDn, keys::kCtrlPgDn},
    {keys::kCtrlPgUp, kCtrlPgUp, keys::kCtrlPgUp},
    {keys::kF10, kF10, keys::kF10},
    {keys::kF9, kF9, keys::kF9},
    {keys::kShiftTab, kCtrlPgDn, kCtrlPgDn},
    {keys::kF1, keys::kF1, keys::kF1},
    {keys::kAltZ, keys::kAltZ, keys::kAltZ},
    {keys::kEnter, keys::kEnter, keys::kEnter},  // any other second code gives 0
};

// Exit codes reported as the scan code of the navigation key they stand for.
struct ExitRename {
  uint8_t code, reported;
};
constexpr ExitRename kExitRenames[] = {
    {kPgUp, keys::kPgUp},         {kPgDn, keys::kPgDn},         {kUp, keys::kUp},
    {kHomeExit, keys::kHome},     {kCtrlPgDn, keys::kCtrlPgDn}, {kEndExit, keys::kEnd},
    {kCtrlPgUp, keys::kCtrlPgUp}, {kDown, keys::kDown}};

// Every code that has an editing action (Action() below); such a key never
// enters a character, so it never replaces the value as the first key.
constexpr uint8_t kActionCodes[] = {kWordLeft,   kRight,  kWordRight, kDelete,
                                    kBackspace,  kHome,   kEnd,       kLeft,
                                    kDeleteWord, kInsert, kClear,     kCtrlBackspace};

constexpr bool HasAction(uint8_t code) {
  for (uint8_t c : kActionCodes)
    if (c == code) return true;
  return false;
}

constexpr std::string_view kWordSeparators = "/ ;:\\.";
constexpr std::string_view kDeleteWordSeparators = "/ ;:.";

struct Key {
  uint8_t code = 0;
  bool extended = false;
  bool function = false;
};

class Editor {
 public:
  Editor(std::string& value, uint8_t maxLen, uint8_t width, uint8_t col, uint8_t row,
         const CharSet& exitKeys, std::string_view picture)
      : value_(value),
        maxLen_(maxLen),
        width_(width),
        col_(col),
        row_(row),
        exitKeys_(exitKeys),
        picture_(picture.substr(0, 255)) {}

  uint8_t Run();

 private:
  // Picture character at 1-based position k; positions behind the picture
  // take its last character.
  char Pic(int k) const {
    if (picture_.empty()) return '\0';
    if (k < 1) k = 1;
    if (k > static_cast<int>(picture_.size())) return picture_.back();
    return picture_[static_cast<size_t>(k - 1)];
  }
  bool Literal(int k) const { return !IsPicturePlaceholder(Pic(k)); }
  int Len() const { return static_cast<int>(text_.size()); }
  // Character of the text at 1-based index i, 0 outside.
  uint8_t At(int i) const {
    return (i >= 1 && i <= Len()) ? static_cast<uint8_t>(text_[static_cast<size_t>(i - 1)]) : 0;
  }
  // Puts ch at 1-based index i, appending when the text is shorter.
  void Store(int i, char ch) {
    if (i >= 1 && i <= Len())
      text_[static_cast<size_t>(i - 1)] = ch;
    else
      text_.push_back(ch);
  }

  Key ReadKey();
  void Restart();
  void SkipLiterals();
  void Draw();
  void PlaceCursor();
  void FirstKeyRule(const Key& key);
  bool Action(uint8_t code);
  void CharacterEntry(const Key& key);
  bool Ends(const Key& key) const;

  std::string& value_;
  const int maxLen_;
  const int width_;
  const uint8_t col_;
  uint8_t row_;
  CharSet exitKeys_;
  std::string picture_;
  std::string template_;
  std::string text_;  // the text being edited; value_ gets it at the end
  int pos_ = 0;
  int scroll_ = 0;
  bool insertMode_ = true;
  bool hasLiterals_ = false;
  bool firstKeyDone_ = false;
  bool untouched_ = true;
};

Key Editor::ReadKey() {
  auto& con = platform::TheConsole();
  for (;;) {
    con.Delay(50);
    // Once the input has ended the read below gives Esc at once.
    if (con.KeyPressed() || con.InputEnded()) break;
  }
  Key key;
  const uint8_t first = con.ReadKey();
  if (first != 0) {
    key.code = first;
    return key;
  }
  key.extended = true;
  if (!con.KeyPressed()) {
    key.code = keys::kEsc;
    return key;
  }
  const uint8_t scan = con.ReadKey();
  for (const auto& t : kKeyTranslations) {
    if (t.scan != scan) continue;
    key.code = exitKeys_.test(t.code) ? t.code : t.otherwise;
    key.function = t.function;
    return key;
  }
  key.code = 0;
  return key;
}

void Editor::Restart() {
  text_ = value_.substr(0, static_cast<size_t>(maxLen_));
  untouched_ = true;
  firstKeyDone_ = exitKeys_.test(0);
  exitKeys_.reset(0);
  template_ = PictureTemplate(picture_);
  hasLiterals_ = std::any_of(picture_.begin(), picture_.end(),
                             [](char p) { return !IsPicturePlaceholder(p); });
  pos_ = Len();
  SkipLiterals();
  const int len = Len();
  if (len <= width_)
    scroll_ = 0;
  else
    scroll_ = len < maxLen_ ? len - width_ + 1 : len - width_;
  Draw();
  PlaceCursor();
}

void Editor::SkipLiterals() {
  while (pos_ < maxLen_ && Literal(pos_ + 1)) {
    ++pos_;
    if (pos_ == width_ || pos_ - scroll_ >= width_) ++scroll_;
    Store(pos_, Pic(pos_));
  }
}

void Editor::Draw() {
  const size_t skip = std::min<size_t>(static_cast<size_t>(scroll_), text_.size());
  std::string text = text_.substr(skip);
  if (text_.size() < template_.size()) text += template_.substr(text_.size());
  text.resize(std::min<size_t>(text.size(), static_cast<size_t>(width_)));
  PutText(col_, row_, platform::TheConsole().TextAttr(), static_cast<uint8_t>(width_), text);
}

void Editor::PlaceCursor() {
  const auto col = static_cast<uint8_t>(col_ + pos_ - scroll_);
  platform::TheConsole().GotoXY(ScreenCol(col), row_);
}

void Editor::FirstKeyRule(const Key& key) {
  if (key.extended) {
    firstKeyDone_ = true;
    return;
  }
  if (firstKeyDone_ || key.code == keys::kTab) return;
  // Only a key that character entry would take clears the value: an editing
  // key (Ctrl-S, Ctrl-D, Ctrl-V ...) as the first key moves in the value or
  // edits it instead.
  const bool entersCharacter =
      !HasAction(key.code) && key.code > 1 && key.code != keys::kEnter && key.code != keys::kEsc;
  char stored = 0;
  if (entersCharacter && PictureAccepts(Pic(pos_ + 1), key.code, text_, false, stored)) {
    text_.clear();
    pos_ = 0;
    scroll_ = 0;
    SkipLiterals();
    Draw();
    firstKeyDone_ = true;
    untouched_ = false;
    return;
  }
  if (key.code == keys::kBackspace || key.code == keys::kEnter || key.code == keys::kEsc)
    firstKeyDone_ = true;
  if (key.code == keys::kBackspace) untouched_ = false;
}

// Runs the editing action of `code`; false when the code has none.
bool Editor::Action(uint8_t code) {
  if (!HasAction(code)) return false;
  switch (code) {
    case kRight:
      if (pos_ < Len()) {
        ++pos_;
        while (pos_ < maxLen_ && Literal(pos_ + 1)) ++pos_;
        if (pos_ - scroll_ >= width_) {
          scroll_ = Len() > pos_ ? pos_ - width_ + 1 : pos_ - width_;
          Draw();
        }
      }
      break;
    case kLeft:
      if (pos_ > 0) {
        --pos_;
        while (Literal(pos_ + 1) && pos_ > 0) --pos_;
        if (pos_ <= scroll_) {
          scroll_ = pos_ > 0 ? pos_ - 1 : 0;
          Draw();
        }
      }
      break;
    case kHome:
      pos_ = 0;
      scroll_ = 0;
      SkipLiterals();
      Draw();
      break;
    case kEnd:
      pos_ = Len();
      scroll_ = pos_ > width_ ? pos_ - width_ : 0;
      Draw();
      break;
    case kWordRight: {
      const uint8_t blank = BlankChar();
      auto sep = [&](uint8_t c) {
        return kWordSeparators.find(static_cast<char>(c)) != kWordSeparators.npos;
      };
      while (pos_ + 1 <= Len() && At(pos_ + 1) != blank && !sep(At(pos_ + 1))) ++pos_;
      while (pos_ + 1 <= Len() && sep(At(pos_ + 1)) && At(pos_ + 1) != blank) ++pos_;
      if (pos_ - scroll_ >= width_) {
        scroll_ = pos_ - width_;
        Draw();
      }
      break;
    }
    case kWordLeft: {
      auto sep = [&](uint8_t c) {
        return c != 0 && kWordSeparators.find(static_cast<char>(c)) != kWordSeparators.npos;
      };
      if (pos_ > 0) --pos_;
      while (pos_ > 0 && sep(At(pos_ + 1))) --pos_;
      while (pos_ > 0 && !sep(At(pos_ + 1))) --pos_;
      if (pos_ > 0 && sep(At(pos_ + 1))) ++pos_;
      if (pos_ < scroll_) {
        scroll_ = pos_;
        Draw();
      }
      break;
    }
    case kDelete:
      if (!hasLiterals_ && pos_ < Len()) {
        text_.erase(static_cast<size_t>(pos_), 1);
        Draw();
      }
      break;
    case kDeleteWord:
      if (hasLiterals_) return true;  // does nothing at all, not even end the first key
      {
        const uint8_t blank = BlankChar();
        auto stop = [&](uint8_t c) {
          return c == blank || (c != 0 && kDeleteWordSeparators.find(static_cast<char>(c)) !=
                                              std::string_view::npos);
        };
        while (pos_ < Len() && !stop(At(pos_ + 1))) text_.erase(static_cast<size_t>(pos_), 1);
        while (pos_ < Len() && stop(At(pos_ + 1))) text_.erase(static_cast<size_t>(pos_), 1);
        Draw();
      }
      break;
    case kBackspace:
    case kCtrlBackspace:
      if (pos_ > 0 && pos_ <= Len()) {
        if (!hasLiterals_) {
          text_.erase(static_cast<size_t>(pos_ - 1), 1);
          --pos_;
          if (scroll_ > 0) --scroll_;
        } else {
          --pos_;
          while (Literal(pos_ + 1) && pos_ > 0) --pos_;
          int lastPlaceholder = 0;
          for (int i = 1; i <= Len(); ++i)
            if (!Literal(i)) lastPlaceholder = i;
          if (pos_ + 1 == lastPlaceholder) text_.resize(static_cast<size_t>(pos_));
          if (pos_ < scroll_) scroll_ = pos_;
          SkipLiterals();
        }
        Draw();
      }
      break;
    case kInsert:
      if (hasLiterals_) return true;  // does nothing at all
      insertMode_ = !insertMode_;
      SetCursorHalf(insertMode_);
      break;
    case kClear:
      text_.clear();
      pos_ = 0;
      scroll_ = 0;
      SkipLiterals();
      Draw();
      break;
    default:
      return false;
  }
  firstKeyDone_ = true;
  return true;
}

void Editor::CharacterEntry(const Key& key) {
  if (key.extended || key.code == keys::kTab || key.code == keys::kEnter ||
      key.code == keys::kEsc || pos_ >= maxLen_ || key.code <= 1)
    return;
  char stored = 0;
  if (!PictureAccepts(Pic(pos_ + 1), key.code, text_, true, stored)) return;
  firstKeyDone_ = true;
  untouched_ = false;
  ++pos_;
  if ((pos_ == width_ || pos_ - scroll_ >= width_) && pos_ < maxLen_) ++scroll_;
  if (!hasLiterals_ && insertMode_ && pos_ < maxLen_) {
    text_.insert(std::min<size_t>(static_cast<size_t>(pos_ - 1), text_.size()), 1, stored);
    if (Len() > maxLen_) text_.resize(static_cast<size_t>(maxLen_));
  } else {
    Store(pos_, stored);
  }
  if (hasLiterals_) SkipLiterals();
  Draw();
}

bool Editor::Ends(const Key& key) const {
  const bool fromFunctionRange = key.code >= 201 && key.code <= 210;
  if (exitKeys_.test(key.code) && (!fromFunctionRange || key.function)) return true;
  return key.code == keys::kEsc && (!EscRestores() || untouched_);
}

uint8_t Editor::Run() {
  auto& con = platform::TheConsole();
  if (FlushKeyboard()) DiscardKeys();

  // The field stays on the row of the centred layout, but only while that
  // row is on the screen; row centring is suspended for the edit and put
  // back by the guard as it was, so nested dialogs cannot disturb it.
  const ScreenLayout& layout = Layout();
  if (layout.RowCentring) {
    const auto moved = static_cast<uint8_t>(row_ + layout.RowOffset);
    if (moved >= 1 && moved <= con.Height()) row_ = moved;
  }
  const ScopedCentring onTheScreen(ScopedCentring::kRows);

  con.SetTextAttr(Colors().Input);

  if (picture_.empty()) picture_.assign(static_cast<size_t>(maxLen_), 'X');
  if (static_cast<int>(picture_.size()) != maxLen_) {
    const std::string report = std::to_string(maxLen_) + "<->" + std::to_string(picture_.size()) +
                               "\nDefinition-error 01: Picture-length <> String-length\n" +
                               "Program aborted\n";
    // The terminal is given back first so that the report stays readable.
    platform::StopConsoleAfterFailure();
    platform::WriteStdOut(report);
    platform::Halt(kPictureDefinitionExit);
  }

  SetCursorBig(true);
  insertMode_ = true;
  SetCursorHalf(true);

  Restart();
  Key key;
  for (;;) {
    key = ReadKey();
    if (!key.extended && key.code == keys::kEsc && !untouched_ && EscRestores()) {
      Restart();
      continue;
    }
    if (key.extended && key.code == keys::kF1 && !HelpKeyOff()) {
      const uint8_t attr = con.TextAttr();
      SetCursorBig(false);
      CallHelpHook(HelpTopic());
      SetCursorBig(true);
      con.SetTextAttr(attr);
    }
    if (key.extended && key.code == keys::kAltZ && ShellKeyEnabled()) {
      SetCursorHalf(false);
      RunShell();
      key.code = 255;
      SetCursorHalf(insertMode_);
    }
    FirstKeyRule(key);
    if (!key.function && !Action(key.code)) CharacterEntry(key);
    PlaceCursor();
    if (Ends(key)) break;
  }

  if (!KeepLook()) PutText(col_, row_, Colors().InputDone, static_cast<uint8_t>(width_), text_);
  value_ = text_;
  uint8_t code = key.code;
  for (const auto& r : kExitRenames)
    if (r.code == code) code = r.reported;
  SetCursorHalf(false);
  if (!CursorFollowOutput()) SetCursorBig(false);
  return code;
}

}  // namespace

bool IsPicturePlaceholder(char p) {
  return FindRule(p) != nullptr;
}

bool PictureAccepts(char p, uint8_t ch, std::string_view value, bool checkUnique, char& stored) {
  const PictureRule* rule = FindRule(p);
  if (!rule) return false;
  const uint8_t c = rule->upper ? platform::UpperByte(ch) : ch;
  bool inSet = false;
  for (size_t i = 0; i + 1 < rule->ranges.size(); i += 2) {
    const auto lo = static_cast<uint8_t>(rule->ranges[i]);
    const auto hi = static_cast<uint8_t>(rule->ranges[i + 1]);
    if (c >= lo && c <= hi) inSet = true;
  }
  if (!inSet) return false;
  if (p == 'Z' && checkUnique && value.find(static_cast<char>(c)) != std::string_view::npos)
    return false;
  stored = (p == 'L' && c == ' ') ? '_' : static_cast<char>(c);
  return true;
}

std::string PictureTemplate(std::string_view picture) {
  std::string t(picture);
  for (char& c : t)
    if (IsPicturePlaceholder(c)) c = static_cast<char>(BlankChar());
  return t;
}

void EditLine(std::string& value, uint8_t maxLen, uint8_t width, uint8_t col, uint8_t row,
              const CharSet& exitKeys, uint8_t& exitKey, std::string_view picture) {
  Editor editor(value, maxLen, width, col, row, exitKeys, picture);
  exitKey = editor.Run();
}

void EditLine(Str255& value, uint8_t maxLen, uint8_t width, uint8_t col, uint8_t row,
              const CharSet& exitKeys, uint8_t& exitKey, const Str255& picture) {
  std::string v = value.Str();
  EditLine(v, maxLen, width, col, row, exitKeys, exitKey, picture.View());
  value.Set(v);
}

}  // namespace tui
