// The Win32 console backend: key events turned into PC key codes, the
// changed rectangle and the cells sent for a frame, cursor sizes, and the
// device itself on a console screen buffer of its own (cells read back,
// key events written into the input buffer, the console's state given back)
// and on pipes (keys from bytes, Esc after the end, the transcript).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "platform/win32/console_keys.h"
#include "platform/win32/console_render.h"
#include "platform/win32/console_win32.h"
#include "platform/win32/control_events.h"
#include "win32_input.h"

namespace {

using platform::Cell;
using platform::CursorShape;
using platform::MakeCell;

struct KeyCase {
  const char* what;
  bool down;
  WORD vk;
  wchar_t ch;
  DWORD state;
  int want;
};

KEY_EVENT_RECORD Event(const KeyCase& c) {
  KEY_EVENT_RECORD e{};
  e.bKeyDown = c.down;
  e.wRepeatCount = 1;
  e.wVirtualKeyCode = c.vk;
  e.wVirtualScanCode = static_cast<WORD>(::MapVirtualKeyW(c.vk, 0));  // MAPVK_VK_TO_VSC
  e.uChar.UnicodeChar = c.ch;
  e.dwControlKeyState = c.state;
  return e;
}

constexpr DWORD kShift = SHIFT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED;
constexpr DWORD kExt = ENHANCED_KEY;
using keys::Ext;

TEST(Win32Keys, EventsBecomePcKeyCodes) {
  const KeyCase cases[] = {
      // what, down, virtual key, character, modifiers, key code
      {"letter", true, 'A', L'a', 0, 'a'},
      {"capital", true, 'A', L'A', kShift, 'A'},
      {"Ctrl-A types its control code", true, 'A', 1, kCtrl, 1},
      {"e acute is its code page 437 byte", true, 0xBA, 0x00E9, 0, 0x82},
      {"box drawing glyph", true, 'X', 0x2550, 0, 0xCD},
      {"euro sign has no byte", true, 'E', 0x20AC, 0, 0},
      {"half of a surrogate pair", true, 'X', 0xD83D, 0, 0},
      {"Enter", true, VK_RETURN, 13, 0, keys::kEnter},
      {"Ctrl-Enter", true, VK_RETURN, 10, kCtrl, 10},
      {"Esc", true, VK_ESCAPE, 27, 0, keys::kEsc},
      {"Backspace", true, VK_BACK, 8, 0, keys::kBackspace},
      {"Ctrl-Backspace", true, VK_BACK, 127, kCtrl, 127},
      {"Tab", true, VK_TAB, 9, 0, keys::kTab},
      {"Shift-Tab", true, VK_TAB, 0, kShift, Ext(keys::kShiftTab)},
      {"F1", true, VK_F1, 0, 0, Ext(keys::kF1)},
      {"F10", true, VK_F10, 0, 0, Ext(keys::kF10)},
      {"Shift-F1", true, VK_F1, 0, kShift, Ext(84)},
      {"Ctrl-F1", true, VK_F1, 0, kCtrl, Ext(94)},
      {"Alt-F1", true, VK_F1, 0, kAlt, Ext(104)},
      {"F12", true, VK_F12, 0, 0, Ext(134)},
      {"Up", true, VK_UP, 0, kExt, Ext(keys::kUp)},
      {"Down on the keypad", true, VK_DOWN, 0, 0, Ext(keys::kDown)},
      {"Shift-Left", true, VK_LEFT, 0, kExt | kShift, Ext(keys::kLeft)},
      {"Ctrl-Left", true, VK_LEFT, 0, kExt | kCtrl, Ext(keys::kCtrlLeft)},
      {"Ctrl-Right", true, VK_RIGHT, 0, kExt | kCtrl, Ext(keys::kCtrlRight)},
      {"Ctrl-Home", true, VK_HOME, 0, kExt | kCtrl, Ext(keys::kCtrlHome)},
      {"Ctrl-End", true, VK_END, 0, kExt | kCtrl, Ext(keys::kCtrlEnd)},
      {"Ctrl-PgUp", true, VK_PRIOR, 0, kExt | kCtrl, Ext(keys::kCtrlPgUp)},
      {"Ctrl-PgDn", true, VK_NEXT, 0, kExt | kCtrl, Ext(keys::kCtrlPgDn)},
      {"PgDn", true, VK_NEXT, 0, kExt, Ext(keys::kPgDn)},
      {"Ins", true, VK_INSERT, 0, kExt, Ext(keys::kIns)},
      {"Del", true, VK_DELETE, 0, kExt, Ext(keys::kDel)},
      {"Alt-Z", true, 'Z', L'z', kAlt, Ext(keys::kAltZ)},
      {"Alt-Z with Shift", true, 'Z', L'Z', kAlt | kShift, Ext(keys::kAltZ)},
      {"Alt-X", true, 'X', L'x', kAlt, Ext(45)},
      {"Alt-A", true, 'A', L'a', RIGHT_ALT_PRESSED, Ext(30)},
      {"Alt-1", true, '1', L'1', kAlt, Ext(120)},
      {"AltGr types its character", true, 'Q', L'@', RIGHT_ALT_PRESSED | kCtrl, '@'},
      {"digit on the keypad", true, VK_NUMPAD5, L'5', 0, '5'},
      {"release of a letter", false, 'A', L'a', 0, 0},
      {"Shift alone", true, VK_SHIFT, 0, kShift, 0},
      {"Ctrl alone", true, VK_CONTROL, 0, kCtrl, 0},
      {"Alt alone", true, VK_MENU, 0, kAlt, 0},
      {"character composed with Alt on the keypad", false, VK_MENU, 0x00E9, 0, 0x82},
      {"keypad digit with Alt", true, VK_NUMPAD7, 0, kAlt, 0},
      {"keypad End (1) with Alt and NumLock off", true, VK_END, 0, kAlt, 0},
      {"keypad 5 with Alt and NumLock off", true, VK_CLEAR, 0, kAlt, 0},
      {"Alt-End of the cursor block", true, VK_END, 0, kExt | kAlt, Ext(159)},
      {"Alt-Up of the cursor block", true, VK_UP, 0, kExt | kAlt, Ext(152)},
      {"Ctrl-Alt with a keypad arrow is no composition", true, VK_UP, 0, kCtrl | kAlt, Ext(141)},
      {"release of Alt without a character", false, VK_MENU, 0, 0, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::win32::TranslateKeyEvent(Event(c)), c.want);
  }
}

// Alt + 0233 typed on the keypad, as the console reports it: Alt goes
// down, each digit key goes down and up with Alt held, and the release of
// Alt carries the character (e acute, 0x82 in code page 437).
TEST(Win32Keys, KeypadCompositionGivesOnlyTheCharacter) {
  const struct {
    const char* what;
    WORD digits[4];
    DWORD extra;
  } layouts[] = {
      {"NumLock on", {VK_NUMPAD0, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD3}, NUMLOCK_ON},
      {"NumLock off", {VK_INSERT, VK_DOWN, VK_NEXT, VK_NEXT}, 0},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.what);
    std::vector<KeyCase> events = {{"Alt", true, VK_MENU, 0, kAlt | layout.extra, 0}};
    for (WORD vk : layout.digits) {
      events.push_back({"digit", true, vk, 0, kAlt | layout.extra, 0});
      events.push_back({"digit up", false, vk, 0, kAlt | layout.extra, 0});
    }
    events.push_back({"Alt up", false, VK_MENU, 0x00E9, layout.extra, 0});
    std::vector<int> got;
    for (const KeyCase& e : events)
      if (const int key = platform::win32::TranslateKeyEvent(Event(e))) got.push_back(key);
    EXPECT_EQ(got, std::vector<int>{0x82});
  }
}

std::vector<Cell> Blank(int w, int h) {
  return std::vector<Cell>(static_cast<size_t>(w) * h, MakeCell(' ', 0x07));
}

TEST(Win32Render, ChangedRectangle) {
  using platform::win32::ChangedRect;
  std::vector<Cell> now = Blank(10, 4);
  const std::vector<Cell> shown = now;
  EXPECT_TRUE(ChangedRect(now.data(), 10, 4, shown).Empty());

  // Nothing shown yet: everything.
  const auto whole = ChangedRect(now.data(), 10, 4, {});
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.right, 9);
  EXPECT_EQ(whole.bottom, 3);

  now[1 * 10 + 3] = MakeCell('x', 0x07);  // column 4, row 2
  auto r = ChangedRect(now.data(), 10, 4, shown);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.bottom, 1);

  now[3 * 10 + 0] = MakeCell(' ', 0x1E);  // only the attribute of column 1, row 4
  now[2 * 10 + 8] = MakeCell('y', 0x07);  // column 9, row 3
  r = ChangedRect(now.data(), 10, 4, shown);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.bottom, 3);
}

TEST(Win32Render, CellsBecomeUnicodeGlyphsWithTheirAttributes) {
  const std::vector<Cell> cells = {MakeCell(0xB1, 0x07), MakeCell(0x00, 0x1E),
                                   MakeCell(0xCD, 0x9F), MakeCell('A', 0x70),
                                   MakeCell(0x01, 0x08), MakeCell(0xE1, 0x71)};
  const platform::win32::CellRect rect{1, 0, 2, 1};  // columns 2-3 of both rows of a 3 x 2 screen
  const auto info = platform::win32::ToCharInfo(cells.data(), 3, rect);
  ASSERT_EQ(info.size(), 4u);
  const struct {
    wchar_t ch;
    WORD attr;
  } want[] = {{0x0020, 0x1E}, {0x2550, 0x9F}, {0x263A, 0x08}, {0x00DF, 0x71}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(info[i].Char.UnicodeChar, want[i].ch) << i;
    EXPECT_EQ(info[i].Attributes, want[i].attr) << i;
  }
}

TEST(Win32Render, CursorSizes) {
  const struct {
    CursorShape shape;
    BOOL visible;
    DWORD size;
  } cases[] = {{CursorShape::Hidden, FALSE, 15},
               {CursorShape::Underline, TRUE, 15},
               {CursorShape::HalfBlock, TRUE, 50},
               {CursorShape::Block, TRUE, 100}};
  for (const auto& c : cases) {
    const CONSOLE_CURSOR_INFO info = platform::win32::CursorInfoFor(c.shape);
    EXPECT_EQ(info.bVisible, c.visible);
    EXPECT_EQ(info.dwSize, c.size);
  }
}

platform::Frame FrameOf(const std::vector<Cell>& cells, int w, int h, int col, int row,
                        CursorShape shape, bool full = false) {
  return platform::Frame{cells.data(), w, h, col, row, shape, full};
}

// A console screen buffer of the test's own, and the console's input.
class ConsoleFixture : public testing::Test {
 protected:
  void SetUp() override {
    ::AllocConsole();  // fails harmlessly when the process has one
    in_ = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    out_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (in_ == INVALID_HANDLE_VALUE || out_ == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console";
    ::FlushConsoleInputBuffer(in_);
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &info));
    origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
  }
  void TearDown() override {
    if (out_ != INVALID_HANDLE_VALUE) ::CloseHandle(out_);
    if (in_ != INVALID_HANDLE_VALUE) ::CloseHandle(in_);
  }

  // The character and attribute the console holds at (col, row), 1-based in
  // the window.
  CHAR_INFO CellAt(int col, int row) {
    CHAR_INFO ci{};
    SMALL_RECT r{static_cast<SHORT>(origin_.X + col - 1), static_cast<SHORT>(origin_.Y + row - 1),
                 static_cast<SHORT>(origin_.X + col - 1), static_cast<SHORT>(origin_.Y + row - 1)};
    ::ReadConsoleOutputW(out_, &ci, COORD{1, 1}, COORD{0, 0}, &r);
    return ci;
  }

  void Press(WORD vk, wchar_t ch, DWORD state = 0) {
    ASSERT_TRUE(win32test::PressKey(in_, vk, ch, state));
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  COORD origin_{0, 0};
};

TEST_F(ConsoleFixture, DrawsCellsCursorAndGivesTheConsoleBack) {
  CONSOLE_CURSOR_INFO before{};
  ASSERT_TRUE(::GetConsoleCursorInfo(out_, &before));
  DWORD inModeBefore = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &inModeBefore));

  auto dev = platform::win32::MakeConsoleDevice(in_, out_);
  const int w = dev->Width(), h = dev->Height();
  ASSERT_GE(w, 10);
  ASSERT_GE(h, 3);
  EXPECT_LE(w, 255);
  DWORD inMode = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &inMode));
  EXPECT_FALSE(inMode & ENABLE_LINE_INPUT);
  EXPECT_FALSE(inMode & ENABLE_ECHO_INPUT);

  std::vector<Cell> cells(static_cast<size_t>(w) * h, MakeCell(0xB1, 0x07));
  cells[static_cast<size_t>(w) + 4] = MakeCell(0xC9, 0x1E);  // column 5, row 2
  dev->Present(FrameOf(cells, w, h, 3, 2, CursorShape::Block, true));
  EXPECT_EQ(CellAt(1, 1).Char.UnicodeChar, 0x2592);
  EXPECT_EQ(CellAt(1, 1).Attributes, 0x07);
  EXPECT_EQ(CellAt(5, 2).Char.UnicodeChar, 0x2554);
  EXPECT_EQ(CellAt(5, 2).Attributes, 0x1E);
  EXPECT_EQ(CellAt(w, h).Char.UnicodeChar, 0x2592);
  CONSOLE_CURSOR_INFO cursor{};
  ASSERT_TRUE(::GetConsoleCursorInfo(out_, &cursor));
  EXPECT_TRUE(cursor.bVisible);
  EXPECT_EQ(cursor.dwSize, 100u);
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &info));
  EXPECT_EQ(info.dwCursorPosition.X, origin_.X + 2);
  EXPECT_EQ(info.dwCursorPosition.Y, origin_.Y + 1);

  // A change of one cell reaches the console; the rest stays.
  cells[0] = MakeCell('Z', 0x70);
  dev->Present(FrameOf(cells, w, h, 1, 1, CursorShape::Hidden));
  EXPECT_EQ(CellAt(1, 1).Char.UnicodeChar, L'Z');
  EXPECT_EQ(CellAt(1, 1).Attributes, 0x70);
  EXPECT_EQ(CellAt(5, 2).Char.UnicodeChar, 0x2554);
  ASSERT_TRUE(::GetConsoleCursorInfo(out_, &cursor));
  EXPECT_FALSE(cursor.bVisible);

  dev->Shutdown();
  ASSERT_TRUE(::GetConsoleCursorInfo(out_, &cursor));
  EXPECT_EQ(cursor.bVisible, before.bVisible);
  EXPECT_EQ(cursor.dwSize, before.dwSize);
  ASSERT_TRUE(::GetConsoleMode(in_, &inMode));
  EXPECT_EQ(inMode, inModeBefore);
}

TEST_F(ConsoleFixture, ReadsKeyEvents) {
  auto dev = platform::win32::MakeConsoleDevice(in_, out_);
  std::vector<Cell> cells(static_cast<size_t>(dev->Width()) * dev->Height(), MakeCell(' ', 7));
  const auto frame = FrameOf(cells, dev->Width(), dev->Height(), 1, 1, CursorShape::Underline);
  EXPECT_FALSE(dev->KeyAvailable());
  Press(VK_UP, 0, ENHANCED_KEY);
  Press('Y', L'y');
  Press(VK_SHIFT, 0, SHIFT_PRESSED);  // gives no key
  Press('Z', L'z', LEFT_ALT_PRESSED);
  Press(VK_RETURN, L'\r');
  EXPECT_TRUE(dev->KeyAvailable());
  EXPECT_EQ(dev->ReadKey(frame), Ext(keys::kUp));
  EXPECT_EQ(dev->ReadKey(frame), 'y');
  EXPECT_EQ(dev->ReadKey(frame), Ext(keys::kAltZ));
  EXPECT_EQ(dev->ReadKey(frame), keys::kEnter);
  EXPECT_FALSE(dev->KeyAvailable());
  EXPECT_FALSE(dev->InputEnded());  // a console never ends by itself
  dev->Shutdown();
  EXPECT_TRUE(dev->InputEnded());
  EXPECT_EQ(dev->ReadKey(frame), keys::kEsc);  // given back: input has ended
}

// A buffer-size event (a resize, a full-screen toggle) repaints everything,
// while a key is awaited and at the next drawing.
TEST_F(ConsoleFixture, BufferSizeEventRepaints) {
  auto dev = platform::win32::MakeConsoleDevice(in_, out_);
  const int w = dev->Width(), h = dev->Height();
  std::vector<Cell> cells(static_cast<size_t>(w) * h, MakeCell(0xB0, 0x17));
  cells[0] = MakeCell('A', 0x1E);
  const auto frame = FrameOf(cells, w, h, 1, 1, CursorShape::Hidden);
  dev->Present(frame);
  ASSERT_EQ(CellAt(1, 1).Char.UnicodeChar, L'A');

  // What the console lost in the resize: blanks where the frame was.
  auto lose = [&] {
    const CHAR_INFO blank{{L' '}, 0x07};
    const std::vector<CHAR_INFO> blanks(static_cast<size_t>(w) * h, blank);
    SMALL_RECT r{origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + w - 1),
                 static_cast<SHORT>(origin_.Y + h - 1)};
    ASSERT_TRUE(::WriteConsoleOutputW(
        out_, blanks.data(), COORD{static_cast<SHORT>(w), static_cast<SHORT>(h)}, COORD{0, 0}, &r));
    ASSERT_EQ(CellAt(1, 1).Char.UnicodeChar, L' ');
  };
  auto resized = [&] {
    INPUT_RECORD rec{};
    rec.EventType = WINDOW_BUFFER_SIZE_EVENT;
    rec.Event.WindowBufferSizeEvent.dwSize = COORD{static_cast<SHORT>(w), static_cast<SHORT>(h)};
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(in_, &rec, 1, &written));
  };

  lose();
  resized();
  Press('Y', L'y');
  EXPECT_EQ(dev->ReadKey(frame), 'y');
  EXPECT_EQ(CellAt(1, 1).Char.UnicodeChar, L'A');
  EXPECT_EQ(CellAt(w, h).Char.UnicodeChar, 0x2591);
  EXPECT_EQ(CellAt(w, h).Attributes, 0x17);

  // Taken while looking for keys: the next drawing sends everything, though
  // the frame has not changed.
  lose();
  resized();
  EXPECT_FALSE(dev->KeyAvailable());
  dev->Present(frame);
  EXPECT_EQ(CellAt(1, 1).Char.UnicodeChar, L'A');
  EXPECT_EQ(CellAt(w, h).Char.UnicodeChar, 0x2591);
  dev->Shutdown();
}

// For the run: output code page 437, QuickEdit off, buffer-size events on;
// afterwards the modes and both code pages as they were, also when they
// were changed during the run (a child's chcp).
TEST_F(ConsoleFixture, ConsoleStateForTheRunAndAfter) {
  const UINT inCpBefore = ::GetConsoleCP(), outCpBefore = ::GetConsoleOutputCP();
  DWORD mode = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &mode));
  const DWORD quickEdit = ENABLE_QUICK_EDIT_MODE | ENABLE_EXTENDED_FLAGS;
  ASSERT_TRUE(::SetConsoleMode(in_, (mode & ~ENABLE_WINDOW_INPUT) | quickEdit));
  ASSERT_TRUE(::GetConsoleMode(in_, &mode));
  if ((mode & quickEdit) != quickEdit) GTEST_SKIP() << "this console has no QuickEdit mode";
  if (!::SetConsoleOutputCP(850) || !::SetConsoleCP(850)) GTEST_SKIP() << "no code page 850";

  auto dev = platform::win32::MakeConsoleDevice(in_, out_);
  EXPECT_EQ(::GetConsoleOutputCP(), 437u);
  DWORD during = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &during));
  EXPECT_FALSE(during & ENABLE_QUICK_EDIT_MODE);
  EXPECT_TRUE(during & ENABLE_WINDOW_INPUT);
  ::SetConsoleCP(1252);
  dev->Shutdown();

  EXPECT_EQ(::GetConsoleOutputCP(), 850u);
  EXPECT_EQ(::GetConsoleCP(), 850u);
  DWORD after = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &after));
  EXPECT_EQ(after, mode);
  ::SetConsoleMode(in_, mode & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE));
  ::SetConsoleOutputCP(outCpBefore);
  ::SetConsoleCP(inCpBefore);
}

// The texts for standard output (--check, --dump, --help, the one-line
// reports) and the failure report on standard error show their characters
// on a console, not the console code page's reading of the UTF-8 bytes.
TEST_F(ConsoleFixture, TextsOnAConsoleShowTheirCharacters) {
  const struct {
    const char* what;
    DWORD which;
    bool (*write)(std::string_view);
  } cases[] = {{"standard output", STD_OUTPUT_HANDLE, platform::WriteStdOut},
               {"standard error", STD_ERROR_HANDLE, platform::WriteStdErr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HANDLE before = ::GetStdHandle(c.which);
    ASSERT_TRUE(::SetConsoleCursorPosition(out_, origin_));
    ASSERT_TRUE(::SetStdHandle(c.which, out_));
    // "tolupd: ... Каталог\目录\café"
    const bool ok = c.write(
        "tolupd: \xD0\x9A\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3\\\xE7\x9B\xAE"
        "\xE5\xBD\x95\\caf\xC3\xA9\n");
    ::SetStdHandle(c.which, before);
    ASSERT_TRUE(ok);
    const std::wstring want = L"tolupd: \x041A\x0430\x0442\x0430\x043B\x043E\x0433\\";
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(CellAt(static_cast<int>(i) + 1, 1).Char.UnicodeChar, want[i]) << i;
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(out_, &info));
    EXPECT_EQ(info.dwCursorPosition.X, 0);  // the line end was a line end
    EXPECT_EQ(info.dwCursorPosition.Y, origin_.Y + 1);
  }
}

// QuickEdit is switched off also when the console's mode did not report it
// (no ENABLE_EXTENDED_FLAGS: no program has set the extended flags yet),
// through the extended flags, insert mode kept on; afterwards both are on,
// as a console starts.
TEST_F(ConsoleFixture, QuickEditOffAlsoWithoutExtendedFlags) {
  DWORD mode = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &mode));
  const DWORD plain = (mode | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE) &
                      ~static_cast<DWORD>(ENABLE_EXTENDED_FLAGS);
  ASSERT_TRUE(::SetConsoleMode(in_, plain));
  DWORD saved = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &saved));
  if (saved & ENABLE_EXTENDED_FLAGS) GTEST_SKIP() << "this console always reports the flags";

  auto dev = platform::win32::MakeConsoleDevice(in_, out_);
  DWORD during = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &during));
  EXPECT_FALSE(during & ENABLE_QUICK_EDIT_MODE);
  EXPECT_TRUE(during & ENABLE_INSERT_MODE);
  dev->Shutdown();
  DWORD after = 0;
  ASSERT_TRUE(::GetConsoleMode(in_, &after));
  const DWORD extended = ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
  EXPECT_EQ(after & extended, extended);
  ::SetConsoleMode(in_, mode);
}

// A logoff is announced for any user's logoff (to services, to other
// sessions): neither the console device's handler nor the one that holds
// interrupts ends the run or notes a request for it. (No test machine can
// send the event: the handlers are given it here.)
TEST(Win32Control, LogoffEndsNothing) {
  EXPECT_TRUE(platform::win32::DeviceControlHandler(CTRL_LOGOFF_EVENT));
  platform::HoldInterrupts();
  const ULONGLONG start = ::GetTickCount64();
  EXPECT_TRUE(platform::win32::HeldControlHandler(CTRL_LOGOFF_EVENT));
  EXPECT_LT(::GetTickCount64() - start, 5000u) << "the handler held the event";
  EXPECT_EQ(platform::PendingInterrupt(), 0);
  platform::ReleaseInterrupts();
}

TEST(Win32PipedConsole, KeysFromBytesThenEscAndTheTranscript) {
  HANDLE inRead, inWrite, outRead, outWrite;
  ASSERT_TRUE(::CreatePipe(&inRead, &inWrite, nullptr, 0));
  ASSERT_TRUE(::CreatePipe(&outRead, &outWrite, nullptr, 0));
  const std::string typed = "y\n\x1b[A\xc3\xa9";  // y, Enter, Up, e acute in UTF-8
  DWORD n = 0;
  ASSERT_TRUE(::WriteFile(inWrite, typed.data(), static_cast<DWORD>(typed.size()), &n, nullptr));
  ::CloseHandle(inWrite);  // the input ends after these bytes

  auto dev = platform::win32::MakeConsoleDevice(inRead, outWrite);
  EXPECT_EQ(dev->Width(), 80);
  EXPECT_EQ(dev->Height(), 25);
  std::vector<Cell> cells(80 * 25, MakeCell(' ', 7));
  const char* text = "Hello \xCD";
  for (int i = 0; text[i]; ++i) cells[80 + i] = MakeCell(static_cast<uint8_t>(text[i]), 0x1E);
  const auto frame = FrameOf(cells, 80, 25, 1, 1, CursorShape::Underline);
  dev->Present(frame);
  EXPECT_TRUE(dev->KeyAvailable());
  EXPECT_EQ(dev->ReadKey(frame), 'y');
  EXPECT_EQ(dev->ReadKey(frame), keys::kEnter);
  EXPECT_EQ(dev->ReadKey(frame), Ext(keys::kUp));
  EXPECT_FALSE(dev->InputEnded());  // one key still waits
  EXPECT_EQ(dev->ReadKey(frame), 0x82);
  EXPECT_TRUE(dev->InputEnded());
  EXPECT_EQ(dev->ReadKey(frame), keys::kEsc);
  EXPECT_EQ(dev->ReadKey(frame), keys::kEsc);
  EXPECT_FALSE(dev->KeyAvailable());
  dev->Shutdown();
  ::CloseHandle(outWrite);

  // The transcript: the changed row once, at the first wait.
  std::string got;
  char buf[512];
  while (::ReadFile(outRead, buf, sizeof buf, &n, nullptr) && n > 0) got.append(buf, n);
  EXPECT_EQ(got, "Hello \xE2\x95\x90\n");
  ::CloseHandle(outRead);
  ::CloseHandle(inRead);
}

// Input from NUL (a character device that is not a console) ends at once,
// also for the loops that only ask whether a key is there.
TEST(Win32PipedConsole, InputFromNulEnds) {
  HANDLE nul =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  ASSERT_EQ(::GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
  auto dev = platform::win32::MakeConsoleDevice(nul, nullptr);
  EXPECT_FALSE(dev->KeyAvailable());
  EXPECT_TRUE(dev->InputEnded());
  std::vector<Cell> cells(80 * 25, MakeCell(' ', 7));
  EXPECT_EQ(dev->ReadKey(FrameOf(cells, 80, 25, 1, 1, CursorShape::Underline)), keys::kEsc);
  dev->Shutdown();
  ::CloseHandle(nul);
}

}  // namespace

#endif  // _WIN32
