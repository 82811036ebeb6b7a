/*
 * Drives EditLine() with scripted keys on a recording in-memory console and compares what comes
 * out: the edited value, the exit key, and the cursor, text and colours the device noted at its
 * key waits. SetUp() attaches the console before the toolkit is initialised, and Edit() then
 * queues a script, runs one edit to its end and checks that no key is left over. Three tables
 * cover whole edits, the characters each placeholder takes, and the exit code each key gives. The
 * remaining tests cover settings, hooks, polling and the picture-length error, which needs a child
 * process because it ends the program.
 */
#include "tui/editline.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"
#include "screen_text.h"
#include "tui/editline_script.h"
#include "tui/help.h"
#include "tui/screen.h"
#include "tui/settings.h"

namespace tui {
namespace {

using platform::CursorShape;

// The cursor columns in the case table are literal numbers counted from this value: a cursor
// behind three characters is expected at 10 + 3 = 13. Moving the field means changing the table
// too.
constexpr uint8_t kCol = 10;
constexpr uint8_t kRow = 5;

// Gives each test a fresh recording console of 80 x 25 with known colours. dev_ points at the
// device attached in SetUp(), so a test that attaches another one must repoint dev_ or stop using
// Edit() and FieldAtLastWait().
class EditLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = &keyscript::UseRecordingConsole(80, 25);
    // Comes after the console is in place, since the toolkit is set up for the console it finds;
    // the row centring test repeats the same order with 30 rows.
    InitToolkit();
    // The first colour is the field's while it is being edited, the second the one it is left in
    // afterwards; the colour test reads both back.
    SetInputColors(0x21, 0x03);
    // Without this FieldAtLastWait() has no screens to look at.
    dev_->recordWaits = true;
  }
  // Some hooks write through a pointer to a local variable of their test, so a hook must not
  // outlive the test that set it.
  void TearDown() override { SetHelpHook(nullptr); }

  // Runs one edit with the script and returns the exit key.
  uint8_t Edit(std::string& value, int maxLen, int width, std::string_view picture,
               std::string_view script, const CharSet& exitKeys = MakeCharSet({13, 27})) {
    // The whole script is queued before the edit starts. It therefore has to contain the key that
    // ends the edit, as EditLine() returns only then or when the input runs out.
    keyscript::Push(*dev_, script);
    uint8_t exitKey = 0;
    // Both sizes are narrowed to eight bits, so they must stay within 0 to 255; 256 would arrive
    // as 0.
    EditLine(value, static_cast<uint8_t>(maxLen), static_cast<uint8_t>(width), kCol, kRow, exitKeys,
             exitKey, picture);
    // Catches an edit that ended on an earlier key than intended, which could still give the
    // expected value and exit key by chance.
    EXPECT_EQ(dev_->PendingKeys(), 0u) << "the edit ended before the script did";
    return exitKey;
  }
  // The field's text as it stood at the last key wait.
  std::string FieldAtLastWait(int width) const {
    // Both columns are inclusive: a width of 9 reads columns 10 to 18. The last wait is the one
    // for the script's final key, so the text is from before that key took effect.
    return tuitest::Text(dev_->waits.back(), kRow, kCol, kCol + width - 1);
  }

  // Tests change settings without undoing them. This member is constructed before SetUp() and
  // destroyed after TearDown(), so its scope encloses those changes.
  ScopedSettings keep_;
  keyscript::RecordingDevice* dev_ = nullptr;
};

// One edit: (picture, maxLen, width, start value, keys) -> (value, exit
// key, cursor column and field text at the last key wait).
struct EditCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores. The test body also compares it to pick out one special case.
  const char* name;
  // Empty for a field without a template; otherwise one character per position, so its length must
  // equal maxLen or EditLine() ends the program.
  const char* picture;
  // A width of maxLen + 1 leaves one blank cell behind the template. A smaller width makes the
  // field scroll: with maxLen 20 and width 5, typing "abcdefg" shows "defg" and one blank
  // character, with the cursor at 10 + 4 = 14.
  int maxLen, width;
  const char* start;
  const char* keys;
  // What the caller's string holds after the edit, which need not be what was typed: literals are
  // filled in, so "31" typed into "99/99/99" gives "31/".
  const char* value;
  int exitKey;
  // Can lie one column behind the field: a full field of width 10 has its cursor at 10 + 10 = 20.
  int cursorCol;       // screen column of the cursor at the last key wait (0: not checked)
  const char* screen;  // the field at the last key wait (nullptr: not checked)
  // Rows that leave this out get Enter and Esc. A 0 in the set turns off the rule that the first
  // typed character replaces the value, so "OLD" and "x" give "OLDx"; once Esc has restored the
  // value the rule applies again, and "y" then replaces it.
  std::vector<uint8_t> exitKeys = {13, 27};
};

// ░ is BlankChar (176) in the template.
const EditCase kEditCases[] = {
    {"DateTemplate", "99/99/99", 8, 9, "", "{Enter}", "", 13, 10, "░░/░░/░░ "},
    {"DateTyped", "99/99/99", 8, 9, "", "311299{Enter}", "31/12/99", 13, 18, "31/12/99 "},
    {"DateLiteralsSkipped", "99/99/99", 8, 9, "", "31{Enter}", "31/", 13, 13, "31/░░/░░ "},
    {"DateBackspace", "99/99/99", 8, 9, "31/12/", "{BS}{Enter}", "31/1", 13, 14, "31/1░/░░ "},
    {"DateBackspaceMidKeeps", "99/99/99", 8, 9, "31/12/99", "{Left}{Left}{Left}{BS}{Enter}",
     "31/12/99", 13, 13, "31/12/99 "},
    {"DigitRefusesLetter", "999", 3, 4, "", "a{Enter}", "", 13, 10, "░░░ "},
    {"DigitTakesParenthesis", "999", 3, 4, "", "({Enter}", "(", 13, 11, "(░░ "},
    {"PathUpper", "AAAAAAAA", 8, 9, "", "c:\\tmp{Enter}", "C:\\TMP", 13, 16, "C:\\TMP░░ "},
    {"PathRefusesWildcards", "AAAAAAAA", 8, 9, "", "c*?:{Enter}", "C:", 13, 12, "C:░░░░░░ "},
    {"SpaceAsUnderscore", "LLL", 3, 4, "", "a b{Enter}", "A_B", 13, 13, "A_B "},
    {"UniqueLetters", "ZZZ", 3, 4, "", "aba{Enter}", "AB", 13, 12, "AB░ "},
    {"HexDigits", "HH", 2, 3, "", "gf0{Enter}", "F0", 13, 12, "F0 "},
    {"HexRefusesG", "HH", 2, 3, "", "fg{Enter}", "F", 13, 11, "F░ "},
    {"TimeDigitsAndColon", "NNNNN", 5, 6, "", "12:3a4{Enter}", "12:34", 13, 15, "12:34 "},
    {"AnyAboveSpace", "DDD", 3, 4, "", "a b{Enter}", "ab", 13, 12, "ab░ "},
    {"UpperAny", "UUU", 3, 4, "", "a-z{Enter}", "A-Z", 13, 13, "A-Z "},
    {"FileAttributes", "FFF", 3, 4, "", "+,a;{Enter}", "+,A", 13, 13, "+,A "},
    {"FirstKeyReplaces", "", 30, 31, "OLD", "x{Enter}", "x", 13, 11, nullptr},
    {"EndThenType", "", 30, 31, "OLD", "{End}x{Enter}", "OLDx", 13, 14, nullptr},
    {"FirstKeyRefusedKeepsValue", "999", 3, 4, "12", "a3{Enter}", "3", 13, 11, "3░░ "},
    {"TabIsNoFirstKey", "", 5, 6, "OLD", "{Tab}x{Enter}", "x", 13, 11, nullptr},
    // Editing keys as the first key move in the value or edit it; only a key
    // that enters a character replaces it.
    {"FirstKeyCtrlSMovesLeft", "", 30, 31, "OLD", "{^S}x{Enter}", "OLxD", 13, 13, nullptr},
    {"FirstKeyCtrlDKeeps", "", 30, 31, "OLD", "{^D}{Enter}", "OLD", 13, 13, nullptr},
    {"FirstKeyCtrlAWordLeft", "", 30, 31, "OLD", "{^A}x{Enter}", "xOLD", 13, 11, nullptr},
    {"FirstKeyCtrlFKeeps", "", 30, 31, "OLD", "{^F}{Enter}", "OLD", 13, 13, nullptr},
    {"FirstKeyCtrlGKeeps", "", 30, 31, "OLD", "{^G}{Enter}", "OLD", 13, 13, nullptr},
    {"FirstKeyCtrlGDeletes", "", 30, 31, "OLD", "{Home}{^G}{Enter}", "LD", 13, 10, nullptr},
    {"FirstKeyCtrlTKeeps", "", 30, 31, "OLD", "{^T}{Enter}", "OLD", 13, 13, nullptr},
    {"FirstKeyCtrlVKeeps", "", 30, 31, "OLD", "{^V}{Enter}", "OLD", 13, 13, nullptr},
    {"FirstKeyCtrlVThenOverwrite", "", 30, 31, "OLD", "{^V}{^K}x{Enter}", "xLD", 13, 11, nullptr},
    {"FirstKeyCtrlKKeeps", "", 30, 31, "OLD", "{^K}x{Enter}", "xOLD", 13, 11, nullptr},
    {"FirstKeyCtrlYClears", "", 30, 31, "OLD", "{^Y}x{Enter}", "x", 13, 11, nullptr},
    {"FirstKeyCtrlTWithLiteralsKeeps", "99/99", 5, 6, "12/34", "{^T}{Enter}", "12/34", 13, 15,
     nullptr},
    {"FirstKeyCtrlVWithLiteralsKeeps", "99/99", 5, 6, "12/34", "{^V}{Enter}", "12/34", 13, 15,
     nullptr},
    // A control character without an editing action is entered, so it
    // replaces the value.
    {"FirstKeyCtrlBEntersAndReplaces", "", 30, 31, "OLD", "{^B}{Enter}", "\x02", 13, 11, nullptr},
    {"EscRestoresThenEnds", "", 30, 31, "OLD", "x{Esc}{Esc}", "OLD", 27, 13, nullptr},
    {"EscRestoreRenewsFirstKey", "", 30, 31, "OLD", "x{Esc}y{Enter}", "y", 13, 11, nullptr},
    {"EscUntouchedEnds", "", 30, 31, "OLD", "{Esc}", "OLD", 27, 13, nullptr},
    {"BackspaceFirstTouches", "", 30, 31, "OLD", "{BS}{Esc}{Esc}", "OLD", 27, 13, nullptr},
    {"UpEndsWhenInSet", "", 30, 31, "A", "{Up}", "A", 72, 0, nullptr, {13, 27, 5}},
    {"UpIgnoredOtherwise", "", 30, 31, "A", "{Up}{Enter}", "A", 13, 11, nullptr},
    {"InsertAtB", "", 3, 4, "ABC", "{Home}{Right}X{Enter}", "AXB", 13, 12, "AXB "},
    {"OverwriteAtB", "", 3, 4, "ABC", "{Ins}{Home}{Right}X{Enter}", "AXC", 13, 12, "AXC "},
    {"InsIgnoredWithLiterals", "99/99", 5, 6, "12/34", "{Ins}{Home}5{Enter}", "52/34", 13, 11,
     "52/34 "},
    {"DelIgnoredWithLiterals", "99/99", 5, 6, "12/34", "{Home}{Del}{Enter}", "12/34", 13, 10,
     "12/34 "},
    {"CtrlTIgnoredWithLiterals", "99/99", 5, 6, "12/34", "{Home}{^T}{Enter}", "12/34", 13, 10,
     "12/34 "},
    {"DelWithoutLiterals", "", 5, 6, "ABC", "{Home}{Del}{Enter}", "BC", 13, 10, "BC░░░ "},
    {"CtrlGDeletes", "", 5, 6, "ABC", "{Home}{^G}{Enter}", "BC", 13, 10, "BC░░░ "},
    {"BackspaceWithoutLiterals", "", 5, 6, "ABC", "{BS}{Enter}", "AB", 13, 12, "AB░░░ "},
    {"BackspaceAtStart", "", 5, 6, "ABC", "{Home}{BS}{Enter}", "ABC", 13, 10, "ABC░░ "},
    {"CtrlTDeletesWord", "", 20, 21, "DIR\\SUB.EXT", "{Home}{^T}{Enter}", "EXT", 13, 10, nullptr},
    {"CtrlTStopsAtBlank", "", 20, 21,
     "AB\xb0"
     "CD",
     "{Home}{^T}{Enter}", "CD", 13, 10, nullptr},
    {"CtrlYClears", "", 5, 6, "ABC", "{^Y}{Enter}", "", 13, 10, "░░░░░ "},
    {"CtrlYWithLiterals", "99/99", 5, 6, "12/34", "{^Y}{Enter}", "", 13, 10, "░░/░░ "},
    {"WordRight", "", 20, 21, "DIR\\SUB.EXT", "{Home}{CtrlRight}{Enter}", "DIR\\SUB.EXT", 13, 14,
     nullptr},
    {"WordRightTwice", "", 20, 21, "DIR\\SUB.EXT", "{Home}{CtrlRight}{^F}{Enter}", "DIR\\SUB.EXT",
     13, 18, nullptr},
    {"WordLeft", "", 20, 21, "DIR\\SUB.EXT", "{CtrlLeft}{Enter}", "DIR\\SUB.EXT", 13, 18, nullptr},
    {"WordLeftTwice", "", 20, 21, "DIR\\SUB.EXT", "{CtrlLeft}{^A}{Enter}", "DIR\\SUB.EXT", 13, 14,
     nullptr},
    {"WordLeftToStart", "", 20, 21, "DIR\\SUB", "{CtrlLeft}{CtrlLeft}{CtrlLeft}{Enter}", "DIR\\SUB",
     13, 10, nullptr},
    {"RightStopsAtEnd", "", 5, 6, "AB", "{Right}{Right}{Enter}", "AB", 13, 12, nullptr},
    {"LeftRightSkipLiterals", "99/99", 5, 6, "12/34", "{Home}{Right}{Right}{Enter}", "12/34", 13,
     13, nullptr},
    {"LeftSkipsLiteralBack", "99/99", 5, 6, "12/34", "{Left}{Left}{Left}{Enter}", "12/34", 13, 11,
     nullptr},
    {"WorkingCopyCutToMaxLen", "", 3, 4, "ABCDE", "{Enter}", "ABC", 13, 13, "ABC "},
    {"FullFieldRefuses", "99", 2, 3, "", "1234{Enter}", "12", 13, 12, "12 "},
    {"NoScrollWhenWider", "", 30, 31, "", "abcdefghijklmnopqrstuvwxyz1234{Enter}",
     "abcdefghijklmnopqrstuvwxyz1234", 13, 40, "abcdefghijklmnopqrstuvwxyz1234 "},
    {"LongValueShowsTail", "", 40, 10, "abcdefghijklmnopqrstuvwxyz0123456789ABCD", "{Enter}",
     "abcdefghijklmnopqrstuvwxyz0123456789ABCD", 13, 20, "456789ABCD"},
    {"ScrollWhileTyping", "", 20, 5, "", "abcdefg{Enter}", "abcdefg", 13, 14, "defg░"},
    {"HomeUnscrolls", "", 20, 5, "", "abcdefg{Home}{Enter}", "abcdefg", 13, 10, "abcde"},
    {"EndScrolls", "", 20, 5, "abcdefg", "{Home}{End}{Enter}", "abcdefg", 13, 15, "cdefg"},
    {"LeftScrolls", "", 20, 5, "abcdefg", "{Left}{Left}{Left}{Left}{Left}{Enter}", "abcdefg", 13,
     11, "bcdef"},
    {"ZeroSwitchesFirstKeyOff",
     "",
     30,
     31,
     "OLD",
     "x{Enter}",
     "OLDx",
     13,
     14,
     nullptr,
     {0, 13, 27}},
    {"ZeroOnlyOnce", "", 30, 31, "OLD", "x{Esc}y{Enter}", "y", 13, 11, nullptr, {0, 13, 27}},
    {"EscRestoresOffEnds", "", 30, 31, "OLD", "x{Esc}", "x", 27, 11, nullptr},
    {"UnknownExtendedKey", "", 5, 6, "OLD", "{AltA}x{Enter}", "OLDx", 13, 14, nullptr},
    {"PlainCodeInSetTypedAndEnds", "", 5, 6, "", "a", "a", 'a', 10, nullptr, {13, 27, 'a'}},
    {"PlainFunctionRangeDoesNotEnd",
     "",
     5,
     6,
     "",
     "\xca{Enter}",
     "\xca",
     13,
     11,
     nullptr,
     {13, 27, 202}},
};

class EditLineCases : public EditLineTest, public ::testing::WithParamInterface<EditCase> {};

// Runs once per table row, each time with a new fixture, so no row sees the screen or keys of
// another.
TEST_P(EditLineCases, Edit) {
  const EditCase& c = GetParam();
  ScopedSettings keep;
  // With restoring on, the first Esc after a change brings the old value back and a second one
  // ends the edit. Off, "x{Esc}" ends at once with 27 and keeps "x".
  if (std::string(c.name) == "EscRestoresOffEnds") SetEscRestores(false);
  CharSet exitKeys;
  for (uint8_t k : c.exitKeys) exitKeys.set(k);
  std::string value = c.start;
  const uint8_t exitKey = Edit(value, c.maxLen, c.width, c.picture, c.keys, exitKeys);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(exitKey, c.exitKey);
  if (c.cursorCol) {
    // One cursor is recorded per key wait, so the last entry is the position before the final key,
    // not after the edit.
    EXPECT_EQ(dev_->cursors.back().col, c.cursorCol);
    EXPECT_EQ(dev_->cursors.back().row, kRow);
  }
  if (c.screen) {
    std::string want = c.screen;
    // A field as wide as the text shown is given without trailing cells.
    EXPECT_EQ(FieldAtLastWait(c.width), std::string(want.c_str()));
  }
}

// The generator takes each test's name from its row, so a failure reports the row by name rather
// than by index.
INSTANTIATE_TEST_SUITE_P(Table, EditLineCases, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What each placeholder takes: typing `typed` into a field of eight of
// them gives `stored`.
struct AcceptCase {
  char pic;
  // Parsed as a key script, so a brace would begin a key name, and a control code acts as a key
  // instead of being entered.
  const char* typed;
  const char* stored;
};

// In the first row "a ~" is typed, code 1 moves back to the "~", and the two high characters are
// inserted before it, which is why "~" ends up last. Refused characters use no position: nine are
// typed in the second "A" row, "]" is refused, and the other eight fill the field.
const AcceptCase kAcceptance[] = {
    {'X', "a ~\x01\xb0\xff", "a \xb0\xff~"},  // any character; code 1 is word-left
    {'U', "a b~", "A B~"},
    {'A', "c:\\*?_~", "C:\\_~"},  // characters of names, no wildcards
    {'A', "!)-.@[]^`", "!)-.@[^`"},
    {'K', "a1-_Z ", "A1Z"},
    {'L', "a b_~", "A_B_"},  // space to "_", a space stored as "_"
    {'F', "+,a1;-", "+,A1"},
    {'G', "a1bZ", "ABZ"},
    {'Z', "abAcb", "ABC"},
    {'H', "fg0 a", "F0 A"},
    {'8', "1a2(", "12"},
    {'9', "()+-.5a/", "()+-.5"},
    {'7', ".5-a", ".5"},
    {'M', "./5:*a", "./5:"},
    {'S', "*./5:?a", "*./5:"},
    {'N', "5:.a", "5:"},
    {'D', "a !~", "a!~"},  // anything above a space
};

// All rows share one fixture and console, so the trace text is what tells a failing row apart.
TEST_F(EditLineTest, PlaceholderAcceptance) {
  for (const auto& c : kAcceptance) {
    SCOPED_TRACE(std::string(1, c.pic) + " typing " + c.typed);
    std::string value;
    // The code 0 in the set switches the first-key rule off, so every key
    // is tested as an entry.
    Edit(value, 8, 9, std::string(8, c.pic), std::string(c.typed) + "{Enter}",
         MakeCharSet({0, 13, 27}));
    EXPECT_EQ(value, c.stored);
  }
}

// The first key is tested against the picture at the cursor; behind the
// last position that is the last picture character.
TEST_F(EditLineTest, FirstKeyBehindLastPosition) {
  // Four characters fill the field, so the cursor starts behind position 4 and the key is tested
  // against the last picture character. Once the value is cleared the same key is entered at
  // position 1, under another picture character, so it can pass the first test and fail the
  // second.
  std::string value = "12AB";
  Edit(value, 4, 5, "99AA", "5{Enter}");  // "A" takes 5: the value goes, then 5
  EXPECT_EQ(value, "5");
  value = "12AB";
  Edit(value, 4, 5, "99AA", "c{Enter}");  // "A" takes c, but "9" at the start does not
  EXPECT_EQ(value, "");
  value = "AB12";
  Edit(value, 4, 5, "AA99", "c{Enter}");  // "9" refuses c: nothing changes
  EXPECT_EQ(value, "AB12");
}

// The extended keys and what they end the input with, when their code is in
// the exit set; keys whose code is not in the set do not end it (the Enter
// behind them does).
struct TranslationCase {
  const char* key;
  std::vector<uint8_t> exitKeys;
  // 13 in a row that names another key means that key did not end the edit and the Enter queued
  // behind it did.
  int exitKey;
};

// The code looked for in the set and the code returned can differ: PgUp ends on 2 but returns 73,
// and Ctrl-B, which shares code 2, returns 73 as well. Home ends on 14 or 11, while 71, the code
// it returns for 14, does not end it when it is in the set.
const TranslationCase kTranslations[] = {
    {"{CtrlLeft}", {1}, 1},     {"{Right}", {4}, 4},       {"{CtrlRight}", {6}, 6},
    {"{Del}", {7}, 7},          {"{Home}", {14}, 71},      {"{Home}", {11}, 11},
    {"{Home}", {71}, 13},       {"{End}", {18}, 79},       {"{End}", {12}, 12},
    {"{End}", {79}, 13},        {"{Left}", {19}, 19},      {"{Ins}", {22}, 22},
    {"{CtrlHome}", {23}, 23},   {"{CtrlEnd}", {26}, 26},   {"{F2}", {202}, 202},
    {"{F5}", {205}, 205},       {"{F8}", {208}, 208},      {"{F8}", {}, 13},
    {"{PgUp}", {2}, 73},        {"{PgUp}", {73}, 73},      {"{PgDn}", {3}, 81},
    {"{PgDn}", {81}, 81},       {"{Up}", {5}, 72},         {"{Up}", {72}, 72},
    {"{Down}", {24}, 80},       {"{Down}", {80}, 80},      {"{CtrlPgDn}", {15}, 118},
    {"{CtrlPgDn}", {118}, 118}, {"{CtrlPgUp}", {21}, 132}, {"{CtrlPgUp}", {132}, 132},
    {"{F10}", {16}, 16},        {"{F10}", {68}, 68},       {"{F9}", {17}, 17},
    {"{F9}", {67}, 67},         {"{ShiftTab}", {15}, 118}, {"{F1}", {59}, 59},
    {"{AltZ}", {44}, 44},       {"{Ext13}", {}, 13},       {"{AltA}", {}, 13},
    {"{^B}", {2}, 73},          {"{^P}", {16}, 16},
};

TEST_F(EditLineTest, KeyTranslation) {
  for (const auto& t : kTranslations) {
    SCOPED_TRACE(std::string(t.key) + " exit " + std::to_string(t.exitKey));
    // Enter is in every set, so a key that does not end the edit still leaves a way out.
    CharSet exitKeys = MakeCharSet({13});
    for (uint8_t k : t.exitKeys) exitKeys.set(k);
    std::string value = "AB";
    dev_->ClearKeys();
    // Edit() does not fit here: when the tested key ends the edit, the Enter stays queued, and its
    // check for leftover keys would fail. The queue is cleared around each round instead, so that
    // Enter cannot end the next one.
    keyscript::Push(*dev_, std::string(t.key) + "{Enter}");
    uint8_t exitKey = 0;
    EditLine(value, 5, 6, kCol, kRow, exitKeys, exitKey, "");
    dev_->ClearKeys();
    EXPECT_EQ(exitKey, t.exitKey);
  }
}

TEST_F(EditLineTest, CursorShapes) {
  int helpShape = -1;
  // The hook is a lambda without captures, so it reaches the local helpShape only through a static
  // pointer, set anew on each run.
  static int* hookShape;
  hookShape = &helpShape;
  SetHelpHook(
      [](uint8_t) { *hookShape = static_cast<int>(platform::TheConsole().GetCursorShape()); });
  std::string value = "AB";
  Edit(value, 5, 6, "", "{Ins}{Ins}{F1}{Enter}");
  // One entry for each of the four keys. The assertion stops the test here, as the indexing below
  // would otherwise run past the end.
  ASSERT_EQ(dev_->cursors.size(), 4u);
  EXPECT_EQ(dev_->cursors[0].shape, CursorShape::HalfBlock);  // insert at the start
  EXPECT_EQ(dev_->cursors[1].shape, CursorShape::Underline);  // overwrite
  EXPECT_EQ(dev_->cursors[2].shape, CursorShape::HalfBlock);  // insert again
  EXPECT_EQ(helpShape, static_cast<int>(CursorShape::Hidden));
  EXPECT_EQ(dev_->cursors[3].shape, CursorShape::Block);  // after help, whatever the mode
  EXPECT_EQ(platform::TheConsole().GetCursorShape(), CursorShape::Hidden);
}

TEST_F(EditLineTest, CursorStaysWithFollowOutput) {
  SetCursorFollowOutput(true);
  std::string value;
  Edit(value, 5, 6, "", "{Enter}");
  // The counterpart of the previous test, where the cursor is hidden once the edit is over.
  EXPECT_EQ(platform::TheConsole().GetCursorShape(), CursorShape::Underline);
}

TEST_F(EditLineTest, InsIgnoredWithLiteralsKeepsCursor) {
  std::string value;
  Edit(value, 5, 6, "99/99", "{Ins}{Enter}");
  // Entry 1 is the wait after Ins. A half block there means insert mode is still on; in a field
  // without literals the same key gives an underline.
  EXPECT_EQ(dev_->cursors[1].shape, CursorShape::HalfBlock);
}

TEST_F(EditLineTest, HelpKeyCallsHookWithTopicAndKeepsAttribute) {
  static int topicSeen;
  // Set apart from the declaration because a static is initialised only once, and the test may run
  // again in the same process.
  topicSeen = -1;
  SetHelpTopic(12);
  SetHelpHook([](uint8_t topic) {
    topicSeen = topic;
    platform::TheConsole().SetTextAttr(0x4E);
  });
  std::string value = "AB";
  Edit(value, 5, 6, "", "{F1}x{Enter}");
  EXPECT_EQ(topicSeen, 12);
  EXPECT_EQ(value, "ABx");  // F1 ended the first-key state
  // The hook left 0x4E behind, so the edit has to put its own colour back before it goes on
  // drawing.
  EXPECT_EQ(platform::TheConsole().TextAttr(), 0x21);
}

TEST_F(EditLineTest, HelpKeyOffSkipsHook) {
  static bool called;
  called = false;
  SetHelpKeyOff(true);
  SetHelpHook([](uint8_t) { called = true; });
  std::string value;
  Edit(value, 5, 6, "", "{F1}{Enter}");
  EXPECT_FALSE(called);
}

TEST_F(EditLineTest, ShellKeyRunsShellAndGives255) {
  SetShellKeyEnabled(true);
  ::setenv("COMSPEC", "/bin/true", 1);
  std::string value = "AB";
  // No Enter follows, so the shell key itself has to end the edit, and 255 must be in the exit set
  // for that.
  EXPECT_EQ(Edit(value, 5, 6, "", "{AltZ}", MakeCharSet({13, 255})), 255);
  ::unsetenv("COMSPEC");
  EXPECT_EQ(dev_->suspends, 1);
}

TEST_F(EditLineTest, ShellKeyOffDoesNothing) {
  std::string value = "AB";
  // Relies on the shell key being off after SetUp(). Having 255 in the exit set is then not
  // enough, and Enter ends the edit.
  EXPECT_EQ(Edit(value, 5, 6, "", "{AltZ}{Enter}", MakeCharSet({13, 255})), 13);
  EXPECT_EQ(dev_->suspends, 0);
}

TEST_F(EditLineTest, ColoursWhileEditingAndAfter) {
  std::string value = "AB";
  Edit(value, 5, 6, "", "{Enter}");
  const std::map<uint8_t, char> legend = {{0x21, 'i'}, {0x03, 'd'}, {0x07, '.'}};
  // Reads one cell more on each side of the six-cell field, columns 9 to 16, to show that the
  // neighbours keep their colour.
  EXPECT_EQ(tuitest::Attrs(dev_->waits.back(), kRow, kCol - 1, kCol + 6, legend), ".iiiiii.");
  EXPECT_EQ(tuitest::Attrs(kRow, kCol - 1, kCol + 6, legend), ".dddddd.");
  // The three blank characters of the template, still there during the edit, are gone.
  EXPECT_EQ(tuitest::Text(kRow, kCol, kCol + 5), "AB    ");  // the value alone
}

TEST_F(EditLineTest, KeepLookLeavesTheField) {
  SetKeepLook(true);
  std::string value = "AB";
  Edit(value, 5, 6, "", "{Enter}");
  EXPECT_EQ(tuitest::Text(kRow, kCol, kCol + 5), "AB░░░ ");
}

TEST_F(EditLineTest, PollsEveryFiftyMilliseconds) {
  std::string value;
  Edit(value, 5, 6, "", "ab{Enter}");
  // One sleep of 50 ms for each of the three keys, Enter included, gives 150.
  EXPECT_EQ(dev_->sleptMs, 3 * 50);
}

// Once the input has ended (a piped run at its end) the edit ends as Esc
// instead of polling for ever.
TEST_F(EditLineTest, EndedInputEndsTheEditWithEsc) {
  std::string value = "keep";
  uint8_t exitKey = 0;
  EditLine(value, 5, 6, kCol, kRow, MakeCharSet({13, 27}), exitKey, "");
  EXPECT_EQ(exitKey, 27);
  EXPECT_EQ(value, "keep");
  // A single poll is enough to notice the end of the input.
  EXPECT_EQ(dev_->sleptMs, 50);
}

// Keys typed before the edit starts are dropped with FlushKeyboard; keys
// that arrive while it polls are taken.
class LateKeysDevice : public platform::MemoryDevice {
 public:
  LateKeysDevice() : MemoryDevice(80, 25) {}
  // Delivers the late keys at the end of the first sleep, when the edit is already polling.
  // Clearing the list keeps later sleeps from sending them again.
  void Sleep(int ms) override {
    MemoryDevice::Sleep(ms);
    for (int k : later) PushKey(k);
    later.clear();
  }
  std::vector<int> later;
};

TEST_F(EditLineTest, FlushKeyboardDropsTypeAhead) {
  auto owned = std::make_unique<LateKeysDevice>();
  // Taken before the move below, which leaves the unique pointer empty.
  LateKeysDevice& dev = *owned;
  platform::TheConsole().Attach(std::move(owned));
  SetFlushKeyboard(true);
  // Were these kept, the value would come out as "zza".
  keyscript::Push(dev, "zz");
  dev.later = keyscript::Parse("a{Enter}");
  std::string value;
  uint8_t exitKey = 0;
  // Called directly because Edit() would push its script to dev_, which is no longer the attached
  // device.
  EditLine(value, 5, 6, kCol, kRow, MakeCharSet({13, 27}), exitKey, "");
  EXPECT_EQ(value, "a");
  EXPECT_EQ(exitKey, 13);
}

TEST_F(EditLineTest, RowCentringMovesFieldAndIsRestored) {
  auto& dev = keyscript::UseRecordingConsole(80, 30);
  // Replaces the pointer from SetUp(), whose device is no longer the one in use.
  dev_ = &dev;
  dev.recordWaits = true;
  InitToolkit();
  // A precondition: without centring the row shift expected below would mean nothing.
  ASSERT_TRUE(Layout().RowCentring);
  std::string value = "AB";
  keyscript::Push(dev, "{Enter}");
  uint8_t exitKey = 0;
  EditLine(value, 5, 6, kCol, kRow, MakeCharSet({13, 27}), exitKey, "");
  // Thirty rows are five more than 25, and half of that in whole numbers is 2, so the field asked
  // for on row 5 appears on row 7.
  EXPECT_EQ(dev.cursors.back().row, kRow + 2);
  EXPECT_EQ(tuitest::Text(kRow + 2, kCol, kCol + 1), "AB");
  // The edit may suspend centring while it works but must leave it on for the caller.
  EXPECT_TRUE(Layout().RowCentring);
}

TEST_F(EditLineTest, CountedStringForm) {
  Str255 value;
  value.Set("OLD");
  Str255 picture;
  picture.Set("");
  // End comes first so that "!" is appended; as the first key it would replace "OLD".
  keyscript::Push(*dev_, "{End}!{Enter}");
  uint8_t exitKey = 0;
  EditLine(value, 10, 11, kCol, kRow, MakeCharSet({13, 27}), exitKey, picture);
  EXPECT_EQ(value.Str(), "OLD!");
  EXPECT_EQ(exitKey, 13);
}

// A picture of another length than maxLen ends the program with a report;
// run in a child process whose standard output is a pipe.
TEST_F(EditLineTest, PictureLengthDefinitionError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    std::string value;
    uint8_t exitKey = 0;
    // maxLen is 4 and the picture has 3 characters, the two numbers that open the report.
    EditLine(value, 4, 5, kCol, kRow, MakeCharSet({13, 27}), exitKey, "999");
    ::_exit(99);  // not reached
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; otherwise the read loop would never see the
  // end of the pipe. Reading to the end before waiting also keeps the child from blocking on a
  // full pipe.
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // An exit status exists only after a normal exit, so a child ended by a signal stops the test
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kPictureDefinitionExit);
  // Holds the constant itself to a non-zero value, which the comparison above would not notice.
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, "4<->3\nDefinition-error 01: Picture-length <> String-length\nProgram aborted\n");
}

TEST(PictureTest, TemplateKeepsLiterals) {
  // There is no fixture here, so the test needs its own scope for the changed blank character.
  ScopedSettings keep;
  SetBlankChar('_');
  // Lower-case "a" stays as a literal, although upper-case "A" is a placeholder.
  EXPECT_EQ(PictureTemplate("99/99-XX.a"), "__/__-__.a");
}

}  // namespace
}  // namespace tui
