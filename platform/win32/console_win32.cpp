// The Win32 console device and the console's start and stop on Windows.
//
//   stdin      stdout     device
//   console    console    drawn with WriteConsoleOutputW, keys as console events
//   pipe/file  console    drawn, keys from the byte stream
//   console    pipe/file  transcript on stdout, keys as console events
//   pipe/file  pipe/file  transcript on stdout, keys from the byte stream
//
// The size is the console window's when stdout is a console (each axis
// capped at 255), else 80 x 25; a change of the console's buffer size
// repaints everything. For the run the output code page is 437 (on the
// double-byte code pages the console draws the box characters two cells
// wide) and QuickEdit is off (a click would freeze the output and swallow
// the next Enter). The console's own state (input and output modes, cursor,
// text attribute, input and output code pages) is saved at start and given
// back at every end: StopConsole, Ctrl-C, Ctrl-Break or the closing of the
// window (a console control handler, which runs on a thread of its own and
// so waits for a drawing in progress, and stops any after it), a crash (the
// unhandled exception filter), std::terminate and abort. After an abnormal
// end the cursor is left on the last row, below what the program drew.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/run_errors.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "platform/term/transcript.h"
#include "platform/win32/console_input.h"
#include "platform/win32/console_render.h"
#include "platform/win32/console_win32.h"
#include "platform/win32/control_events.h"
#include "platform/win32/standard_write.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif
#ifndef ENABLE_QUICK_EDIT_MODE
#define ENABLE_QUICK_EDIT_MODE 0x0040
#endif
#ifndef ENABLE_EXTENDED_FLAGS
#define ENABLE_EXTENDED_FLAGS 0x0080
#endif

namespace platform {

namespace {

// The output code page of the run: the one whose glyphs the cells are.
constexpr UINT kRunCodePage = 437;

// The console as the operator had it before the program took it.
struct SavedConsole {
  HANDLE in = nullptr, out = nullptr;
  bool haveIn = false, haveOut = false;
  DWORD inMode = 0, outMode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0x07;
  UINT inputCodePage = 0, outputCodePage = 0;
  COORD lastRow{0, 0};  // the first cell of the window's last row
};

void GiveBackCodePages(const SavedConsole& saved) {
  if (saved.outputCodePage != 0 && ::GetConsoleOutputCP() != saved.outputCodePage)
    ::SetConsoleOutputCP(saved.outputCodePage);
  if (saved.inputCodePage != 0 && ::GetConsoleCP() != saved.inputCodePage)
    ::SetConsoleCP(saved.inputCodePage);
}

// The input mode given back: the saved one; where that did not report
// QuickEdit and insert mode (no ENABLE_EXTENDED_FLAGS), both as a console
// starts (on), since the run switched QuickEdit off (RawInputMode).
DWORD SavedInputMode(DWORD saved) {
  if (saved & ENABLE_EXTENDED_FLAGS) return saved;
  return saved | ENABLE_EXTENDED_FLAGS | ENABLE_INSERT_MODE | ENABLE_QUICK_EDIT_MODE;
}

void GiveBack(const SavedConsole& saved, bool toLastRow) {
  if (saved.haveIn) ::SetConsoleMode(saved.in, SavedInputMode(saved.inMode));
  if (saved.haveOut) {
    if (toLastRow) ::SetConsoleCursorPosition(saved.out, saved.lastRow);
    ::SetConsoleCursorInfo(saved.out, &saved.cursor);
    ::SetConsoleTextAttribute(saved.out, saved.attributes);
    ::SetConsoleMode(saved.out, saved.outMode);
  }
  if (saved.haveIn || saved.haveOut) GiveBackCodePages(saved);
}

// The state the handlers give back; set while a device holds the console.
// g_lock keeps a give-back (the control handler runs on a thread of its
// own) and a drawing apart; it is recursive, so a crash inside a drawing
// can still give the console back. Once g_guarded is false nothing is
// drawn any more.
SavedConsole g_saved;
std::recursive_mutex g_lock;
std::atomic<bool> g_guarded{false};
std::atomic<bool> g_childRunning{false};

// GiveBackNow(): the abnormal end: the console as it was, the cursor on the
// last row. Only the first caller does it.
void GiveBackNow() {
  const std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (g_guarded.exchange(false)) GiveBack(g_saved, true);
}

}  // namespace

namespace win32 {

// The console is given back and the process ends as the default handler
// would end it, but with a positive status that a batch file's
// "if errorlevel 1" sees: 128 + the signal number, as a POSIX shell reports
// it (130 for Ctrl-C), where the default one gives the negative
// STATUS_CONTROL_C_EXIT.
BOOL WINAPI DeviceControlHandler(DWORD type) {
  // A logoff is announced to every process of a service or of another
  // session, whoever logs off; one of the operator's own session ends the
  // process without asking.
  if (type == CTRL_LOGOFF_EVENT) return TRUE;
  const bool stop = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
  if (stop && g_childRunning.load()) return TRUE;
  GiveBackNow();
  ::ExitProcess(128 + (type == CTRL_C_EVENT ? SIGINT : stop ? SIGBREAK : SIGTERM));
}

}  // namespace win32

namespace {

// A crash, std::terminate and abort give the console back too, then go on
// as they would have.
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
void (*g_previousAbort)(int) = SIG_DFL;

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
  GiveBackNow();
  return g_previousFilter ? g_previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate() {
  GiveBackNow();
  if (g_previousTerminate != nullptr) g_previousTerminate();
  std::abort();
}

void OnAbort(int signal) {
  GiveBackNow();
  std::signal(signal, g_previousAbort);
  std::raise(signal);
}

// Input without line editing, echo, mouse or QuickEdit, with the
// buffer-size events that ask for a repaint; Ctrl-C stays a signal, as on
// a terminal. QuickEdit and insert mode are set only together with
// ENABLE_EXTENDED_FLAGS; a saved mode without that flag does not say how
// they stood, and insert mode is kept on, as a console starts.
DWORD RawInputMode(DWORD saved) {
  DWORD mode = (saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                            ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) |
               ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
  if (!(saved & ENABLE_EXTENDED_FLAGS)) mode |= ENABLE_INSERT_MODE;
  return (mode | ENABLE_EXTENDED_FLAGS) & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE);
}

bool Usable(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

struct Win32Config {
  HANDLE in = nullptr, out = nullptr;
  bool inConsole = false;   // keys as console events, else as a byte stream
  bool outConsole = false;  // draw, else write the transcript
  int width = 80, height = 25;
  COORD origin{0, 0};  // the window's top-left cell in the screen buffer
};

class Win32ConsoleDevice : public ConsoleDevice {
 public:
  explicit Win32ConsoleDevice(const Win32Config& config)
      : config_(config), consoleKeys_(config.in), streamKeys_(config.in) {
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    g_saved = SavedConsole{};
    g_saved.in = config.in;
    g_saved.out = config.out;
    g_saved.lastRow =
        COORD{config.origin.X, static_cast<SHORT>(config.origin.Y + config.height - 1)};
    if (config_.inConsole && ::GetConsoleMode(config.in, &g_saved.inMode)) {
      g_saved.haveIn = true;
      ::SetConsoleMode(config.in, RawInputMode(g_saved.inMode));
    }
    if (config_.outConsole && ::GetConsoleMode(config.out, &g_saved.outMode)) {
      g_saved.haveOut = true;
      CONSOLE_SCREEN_BUFFER_INFO info;
      if (::GetConsoleScreenBufferInfo(config.out, &info)) g_saved.attributes = info.wAttributes;
      if (!::GetConsoleCursorInfo(config.out, &g_saved.cursor)) g_saved.cursor = {25, TRUE};
    }
    if (g_saved.haveIn || g_saved.haveOut) {
      g_saved.inputCodePage = ::GetConsoleCP();
      g_saved.outputCodePage = ::GetConsoleOutputCP();
    }
    if (g_saved.haveOut) TakeCodePage();
    g_guarded = true;
    ::SetConsoleCtrlHandler(win32::DeviceControlHandler, TRUE);
    g_previousFilter = ::SetUnhandledExceptionFilter(CrashFilter);
    g_previousTerminate = std::set_terminate(OnTerminate);
    g_previousAbort = std::signal(SIGABRT, OnAbort);
    if (g_previousAbort == SIG_ERR) g_previousAbort = SIG_DFL;
  }
  ~Win32ConsoleDevice() override { Shutdown(); }

  int Width() const override { return config_.width; }
  int Height() const override { return config_.height; }

  void Present(const Frame& frame) override {
    if (shut_) return;
    cursorCol_ = frame.cursorCol;
    cursorRow_ = frame.cursorRow;
    if (!config_.outConsole) {
      transcript_.Note(frame);
      return;
    }
    if (suspended_) return;
    if (frame.full || (config_.inConsole && consoleKeys_.TakeResize())) Forget();
    Draw(frame);
  }

  // The console cursor stands where the program's cursor is at every wait,
  // also while it is hidden (a screen reader follows it).
  void AwaitKey(const Frame& frame) override {
    if (shut_) return;
    cursorCol_ = frame.cursorCol;
    cursorRow_ = frame.cursorRow;
    if (config_.outConsole && !suspended_) MoveCursor(frame.cursorCol, frame.cursorRow);
  }

  bool KeyAvailable() override {
    if (shut_) return false;
    return config_.inConsole ? consoleKeys_.Available() : streamKeys_.Available();
  }

  bool InputEnded() override {
    if (shut_) return true;
    if (config_.inConsole) return !consoleKeys_.Available() && consoleKeys_.Ended();
    return !streamKeys_.Available() && streamKeys_.Ended();
  }

  int ReadKey(const Frame& frame) override {
    if (shut_) return keys::kEsc;
    if (!config_.outConsole && Usable(config_.out) && transcriptError_ == 0) {
      // A failed write leaves the transcript short: no more of it is
      // written, and the end of the run says so (a closed handle excepted).
      if (!win32::WriteBytes(config_.out, transcript_.Capture(frame))) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_INVALID_HANDLE)
          transcriptError_ = error == 0 ? ERROR_WRITE_FAULT : error;
      }
    }
    if (!config_.inConsole) return streamKeys_.Read();
    for (;;) {
      const int key = consoleKeys_.Read();
      if (key != win32::ConsoleKeyReader::kResized) return key;
      // The buffer changed its size (a resize, a full-screen toggle): the
      // window may have moved and cut what was drawn; everything again.
      if (config_.outConsole && !suspended_) {
        Forget();
        Draw(frame);
      }
    }
  }

  void Sleep(int ms) override {
    if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
  }

  void Suspend() override {
    if (shut_ || suspended_) return;
    suspended_ = true;
    g_childRunning = true;
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!g_guarded) return;
    if (g_saved.haveIn) ::SetConsoleMode(config_.in, SavedInputMode(g_saved.inMode));
    if (g_saved.haveOut) ::SetConsoleCursorInfo(config_.out, &g_saved.cursor);
    GiveBackCodePages(g_saved);  // the child sees the operator's code pages
  }

  void Resume() override {
    if (shut_ || !suspended_) return;
    suspended_ = false;
    g_childRunning = false;
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!g_guarded) return;
    if (g_saved.haveIn) ::SetConsoleMode(config_.in, RawInputMode(g_saved.inMode));
    if (g_saved.haveOut) TakeCodePage();
    // The child wrote over the screen and may have moved the cursor.
    Forget();
  }

  void Shutdown() override { Leave(false); }
  void ShutdownAfterFailure() override { Leave(true); }

 private:
  void Leave(bool failed) {
    if (shut_) return;
    shut_ = true;
    {
      // After a failure the report starts on a fresh line below the screen:
      // the cursor goes to the last row and a line end (in the console's
      // own output mode, given back first) opens the line below it.
      const std::lock_guard<std::recursive_mutex> hold(g_lock);
      if (config_.outConsole && g_guarded)
        MoveCursor(failed ? 1 : cursorCol_, failed ? config_.height : cursorRow_);
      if (g_guarded.exchange(false)) GiveBack(g_saved, false);
    }
    if (failed && config_.outConsole) win32::WriteBytes(config_.out, std::string("\r\n"));
    ::SetConsoleCtrlHandler(win32::DeviceControlHandler, FALSE);
    ::SetUnhandledExceptionFilter(g_previousFilter);
    g_previousFilter = nullptr;
    std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    std::signal(SIGABRT, g_previousAbort);
    g_previousAbort = SIG_DFL;
    if (transcriptError_ != 0)
      WriteStdErr(TranscriptIncompleteLine(win32::SystemMessage(transcriptError_)));
  }

  static void TakeCodePage() {
    if (::GetConsoleOutputCP() != kRunCodePage) ::SetConsoleOutputCP(kRunCodePage);
  }

  // Forget(): what the console shows is unknown: the next drawing sends
  // everything, from the window's top-left cell as it is now.
  void Forget() {
    shown_.clear();
    shownShape_ = -1;
    shownCol_ = shownRow_ = -1;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (config_.outConsole && ::GetConsoleScreenBufferInfo(config_.out, &info)) {
      config_.origin = COORD{info.srWindow.Left, info.srWindow.Top};
      const int last = std::min<int>(info.srWindow.Bottom, config_.origin.Y + config_.height - 1);
      const std::lock_guard<std::recursive_mutex> hold(g_lock);
      g_saved.lastRow = COORD{config_.origin.X, static_cast<SHORT>(last)};
    }
  }

  void Draw(const Frame& frame) {
    const std::lock_guard<std::recursive_mutex> hold(g_lock);
    if (!g_guarded) return;  // given back: nothing is drawn any more
    const win32::CellRect rect = win32::ChangedRect(frame.cells, frame.width, frame.height, shown_);
    // Bands of rows, so that no single call hands the console a large block.
    constexpr int kBandCells = 8000;
    const int cols = rect.right - rect.left + 1;
    const int bandRows = std::max(1, kBandCells / std::max(cols, 1));
    for (int top = rect.top; !rect.Empty() && top <= rect.bottom; top += bandRows) {
      win32::CellRect band = rect;
      band.top = top;
      band.bottom = std::min(rect.bottom, top + bandRows - 1);
      const std::vector<CHAR_INFO> data = win32::ToCharInfo(frame.cells, frame.width, band);
      SMALL_RECT region;
      region.Left = static_cast<SHORT>(config_.origin.X + band.left);
      region.Top = static_cast<SHORT>(config_.origin.Y + band.top);
      region.Right = static_cast<SHORT>(config_.origin.X + band.right);
      region.Bottom = static_cast<SHORT>(config_.origin.Y + band.bottom);
      const COORD size{static_cast<SHORT>(cols), static_cast<SHORT>(band.bottom - band.top + 1)};
      ::WriteConsoleOutputW(config_.out, data.data(), size, COORD{0, 0}, &region);
    }
    if (!rect.Empty())
      shown_.assign(frame.cells, frame.cells + static_cast<size_t>(frame.width) * frame.height);
    if (static_cast<int>(frame.cursor) != shownShape_) {
      const CONSOLE_CURSOR_INFO info = win32::CursorInfoFor(frame.cursor);
      ::SetConsoleCursorInfo(config_.out, &info);
      shownShape_ = static_cast<int>(frame.cursor);
    }
    MoveCursor(frame.cursorCol, frame.cursorRow);
  }

  void MoveCursor(int col, int row) {
    col = std::clamp(col, 1, config_.width);
    row = std::clamp(row, 1, config_.height);
    if (col == shownCol_ && row == shownRow_) return;
    const COORD at{static_cast<SHORT>(config_.origin.X + col - 1),
                   static_cast<SHORT>(config_.origin.Y + row - 1)};
    if (::SetConsoleCursorPosition(config_.out, at)) {
      shownCol_ = col;
      shownRow_ = row;
    }
  }

  Win32Config config_;
  win32::ConsoleKeyReader consoleKeys_;
  win32::StreamKeyReader streamKeys_;
  Transcript transcript_;
  std::vector<Cell> shown_;  // what the console shows; empty: unknown
  int shownShape_ = -1;
  int shownCol_ = -1, shownRow_ = -1;
  int cursorCol_ = 1, cursorRow_ = 1;
  bool suspended_ = false;
  bool shut_ = false;
  DWORD transcriptError_ = 0;  // the error of the transcript write that failed
};

}  // namespace

namespace win32 {

std::unique_ptr<ConsoleDevice> MakeConsoleDevice(HANDLE in, HANDLE out) {
  Win32Config config;
  config.in = Usable(in) ? in : nullptr;
  config.out = Usable(out) ? out : nullptr;
  DWORD mode = 0;
  config.inConsole = config.in && ::GetConsoleMode(config.in, &mode);
  CONSOLE_SCREEN_BUFFER_INFO info;
  config.outConsole = config.out && ::GetConsoleMode(config.out, &mode) &&
                      ::GetConsoleScreenBufferInfo(config.out, &info);
  if (config.outConsole) {
    const int w = info.srWindow.Right - info.srWindow.Left + 1;
    const int h = info.srWindow.Bottom - info.srWindow.Top + 1;
    config.width = w > 0 ? std::min(w, 255) : 80;
    config.height = h > 0 ? std::min(h, 255) : 25;
    config.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  }
  return std::make_unique<Win32ConsoleDevice>(config);
}

}  // namespace win32

std::optional<ScreenSize> DrawnScreenSize() {
  // As the console device measures it: the window of a console's output.
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!Usable(out) || !::GetConsoleMode(out, &mode) || !::GetConsoleScreenBufferInfo(out, &info))
    return std::nullopt;
  const int w = info.srWindow.Right - info.srWindow.Left + 1;
  const int h = info.srWindow.Bottom - info.srWindow.Top + 1;
  return ScreenSize{w > 0 ? std::min(w, 255) : 80, h > 0 ? std::min(h, 255) : 25};
}

void StartConsole() {
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (!Usable(in) && !Usable(out)) RunError(run_error::kFileNotOpen);  // nobody to talk to
  TheConsole().Attach(
      win32::MakeConsoleDevice(Usable(in) ? in : nullptr, Usable(out) ? out : nullptr));
}

}  // namespace platform
