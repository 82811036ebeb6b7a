// The input line: edits one line of text in place on the screen, guided by
// a picture that says, position by position, which characters may be typed
// and how they are stored. Picture characters that are not placeholders are
// literals, which the editor shows, skips and stores by itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/lenstr.h"
#include "tui/charset.h"

namespace tui {

// Exit code of EditLine after a picture whose length differs from maxLen
// (a definition fault of the caller). The three lines of the report go to
// standard output first. 217 is the program's code for a failure that no
// caller handled, so scripts see a failure, never a success.
inline constexpr int kPictureDefinitionExit = 217;

// IsPicturePlaceholder(): true for the sixteen placeholder characters
// (X U A K L F G Z H 8 9 7 M S N D); every other character is a literal.
bool IsPicturePlaceholder(char p);

// PictureAccepts(): whether picture character p takes the typed character
// ch. On success `stored` receives the character as it goes into the value
// (upper case for A K L F G Z H U, "_" for a space at L). With checkUnique,
// Z also refuses a letter that `value` already holds. A literal accepts
// nothing.
bool PictureAccepts(char p, uint8_t ch, std::string_view value, bool checkUnique, char& stored);

// PictureTemplate(): the picture with every placeholder replaced by
// BlankChar; literals stay.
std::string PictureTemplate(std::string_view picture);

// The input line's own key codes: what a key becomes inside EditLine, what
// an exit set holds and what exitKey reports. Plain keys keep their
// character (Backspace, Enter, Esc); the navigation keys that end the input
// are reported as their scan code instead (see kExitRenames).
namespace edit_key {
enum : uint8_t {
  kWordLeft = 1,  // Ctrl-Left
  kPgUp = 2,
  kPgDn = 3,
  kRight = 4,
  kUp = 5,
  kWordRight = 6,  // Ctrl-Right
  kDelete = 7,     // Del
  kBackspace = 8,
  kHome = 11,  // Home and End where they move the cursor
  kEnd = 12,
  kEnter = 13,
  kHomeExit = 14,  // Home and End where they end the input
  kCtrlPgDn = 15,  // also Shift-Tab
  kF10 = 16,
  kF9 = 17,
  kEndExit = 18,
  kLeft = 19,
  kDeleteWord = 20,
  kCtrlPgUp = 21,
  kInsert = 22,
  kCtrlHome = 23,
  kDown = 24,
  kClear = 25,
  kCtrlEnd = 26,
  kEsc = 27,
  kCtrlBackspace = 127,
  kF2 = 202,  // F2 to F8: function keys that end the input or do nothing
  kF3 = 203,
  kF4 = 204,
  kF5 = 205,
  kF6 = 206,
  kF7 = 207,
  kF8 = 208,
};
}  // namespace edit_key

// EditLine(): edits `value` (at most maxLen characters) in a field of
// `width` columns whose first column is at the toolkit position (col, row).
// An empty picture means maxLen times "X"; a picture of another length than
// maxLen is a definition fault: three report lines on standard output, then
// the program ends with kPictureDefinitionExit. The edit ends on a code in
// exitKeys (code 0 in the set switches off the rule that a first typed key
// replaces the whole value), or on Esc when the value is as given (Esc on a
// changed value first restores it). On return value holds the edited text,
// whatever ended the edit, and exitKey the ending code (navigation keys as
// their scan code: 73 PgUp, 81 PgDn, 72 Up, 80 Down, 71 Home, 79 End,
// 118 Ctrl-PgDn and Shift-Tab, 132 Ctrl-PgUp; 16 F10, 17 F9, 202-208 F2-F8).
// Leaves the console's text attribute at the input colour and the cursor
// hidden (underline with CursorFollowOutput).
void EditLine(std::string& value, uint8_t maxLen, uint8_t width, uint8_t col, uint8_t row,
              const CharSet& exitKeys, uint8_t& exitKey, std::string_view picture);
// The same on the counted strings of records.
void EditLine(Str255& value, uint8_t maxLen, uint8_t width, uint8_t col, uint8_t row,
              const CharSet& exitKeys, uint8_t& exitKey, const Str255& picture);

}  // namespace tui
