// The console layer: a screen buffer of 16-bit cells (character byte in
// code page 437, attribute byte) that the toolkit draws into, plus the
// console's text output at the cursor, cursor shapes, a text window and
// key input with extended keys as byte 0 and a scan code.
//
// Console holds everything that does not depend on the device; a
// ConsoleDevice backend (terminal, in-memory, Win32) shows the buffer and
// delivers keys. A no-op device is installed before anything else, so the
// exit path can always call Shutdown().
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using Cell = uint16_t;  // low byte character, high byte attribute

constexpr Cell MakeCell(uint8_t ch, uint8_t attr) {
  return static_cast<Cell>(attr << 8 | ch);
}
constexpr uint8_t CellChar(Cell c) {
  return static_cast<uint8_t>(c & 0xFF);
}
constexpr uint8_t CellAttr(Cell c) {
  return static_cast<uint8_t>(c >> 8);
}

enum class CursorShape { Hidden, Underline, HalfBlock, Block };

// What a device is told to show: the whole buffer, the cursor and its shape.
struct Frame {
  const Cell* cells;
  int width;
  int height;
  int cursorCol;  // 1-based
  int cursorRow;  // 1-based
  CursorShape cursor;
  bool full;  // the toolkit asked for a full refresh
};

// What ConsoleDevice::ReadKey returns instead of a key when the screen has
// changed size (see ConsoleDevice::TakeNewSize); no key is used up.
inline constexpr int kScreenResized = -1;

// ConsoleDevice: one backend of the console. The size is the device's
// when it is created; a device whose screen can change size reports a new
// one through TakeNewSize.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // True when the device reports the monochrome text mode.
  virtual bool IsMono() const { return false; }
  // TakeNewSize(): true once the screen has taken another size that the
  // program can use (at least SetMinimumSize's); width and height get it,
  // and Width() and Height() give it from then on.
  virtual bool TakeNewSize(int& width, int& height) {
    (void)width, (void)height;
    return false;
  }
  // SetMinimumSize(): the smallest screen the program's layout fits on; a
  // screen smaller than that shows a notice instead (the default: the size
  // at the start).
  virtual void SetMinimumSize(int width, int height) { (void)width, (void)height; }
  // SetKeptRows(): at an end the program did not prepare (a failure, a
  // signal, an end that leaves the cursor in them), the top `rows` rows
  // stay and the rest of the screen is given back in the terminal's own
  // colours, the cursor below the kept rows.
  virtual void SetKeptRows(int rows) { (void)rows; }
  // Shows the frame. Backends may compare with what they showed before and
  // send only the difference, whatever `full` says.
  virtual void Present(const Frame& frame) = 0;
  // AwaitKey(): the program is about to wait (or look) for a key: the
  // device makes its own cursor stand where the frame has it, also while
  // the cursor is hidden, so that a screen reader or magnifier following it
  // finds the element with the focus.
  virtual void AwaitKey(const Frame& frame) { (void)frame; }
  // True when a key can be read without waiting.
  virtual bool KeyAvailable() = 0;
  // True once the input has ended: no key will ever be available again and
  // every read gives Esc. Polling loops use it so they never wait forever.
  virtual bool InputEnded() { return false; }
  // Waits for a key; returns a key event as keys.h describes, or
  // kScreenResized when the screen changed size meanwhile. When input has
  // ended, every further read returns Esc (27).
  virtual int ReadKey(const Frame& frame) = 0;
  virtual void Sleep(int ms) = 0;
  // Gives the terminal back (for a child process); Resume takes it again.
  virtual void Suspend() {}
  virtual void Resume() {}
  // Gives the terminal back for good, the cursor where the program put it;
  // safe to call more than once.
  virtual void Shutdown() {}
  // ShutdownAfterFailure(): the same at an abnormal end (a failure report
  // follows): the cursor on a fresh line below everything drawn.
  virtual void ShutdownAfterFailure() { Shutdown(); }
};

// Console: the screen buffer and the console's text output. One process-wide
// instance, reached through TheConsole().
class Console {
 public:
  Console();

  // Installs a device; the buffer takes its size and is blanked.
  void Attach(std::unique_ptr<ConsoleDevice> device);

  // SetResizeHandler(): called (at a wait for a key) after the buffer took
  // the device's new size: it draws the screen anew for that size. Without
  // one the buffer keeps what fits of its cells, at the top left.
  void SetResizeHandler(std::function<void()> handler) { resizeHandler_ = std::move(handler); }
  // TakeResize(): when the device has a new size, the buffer takes it (the
  // cells that fit stay, the text window becomes the whole screen and the
  // cursor stays inside), the handler runs and the screen is shown whole.
  // True when that happened. ReadKey() calls it before each wait.
  bool TakeResize();
  // HoldRefresh: while one lives, refreshes are not passed on; the last
  // one to go shows the buffer whole (a screen drawn anew in many steps
  // reaches the device as one picture).
  class HoldRefresh {
   public:
    explicit HoldRefresh(Console& con) : con_(con) { ++con_.held_; }
    ~HoldRefresh() {
      if (--con_.held_ == 0) con_.Refresh(true);
    }
    HoldRefresh(const HoldRefresh&) = delete;
    HoldRefresh& operator=(const HoldRefresh&) = delete;

   private:
    Console& con_;
  };
  ConsoleDevice& Device() { return *device_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsMono() const { return device_->IsMono(); }

  // The screen buffer, row after row: cell (c, r) is at (r-1)*Width()+(c-1).
  Cell* Cells() { return cells_.data(); }
  const Cell* Cells() const { return cells_.data(); }
  size_t CellCount() const { return cells_.size(); }
  Cell At(int col, int row) const;

  // Asks the device to show the buffer.
  void Refresh(bool full);

  void SetCursorShape(CursorShape shape);
  CursorShape GetCursorShape() const { return shape_; }

  // Cursor position in absolute screen coordinates, 1-based.
  void GotoXY(int col, int row);
  int WhereX() const { return curCol_; }
  int WhereY() const { return curRow_; }

  void SetTextAttr(uint8_t attr) { attr_ = attr; }
  uint8_t TextAttr() const { return attr_; }

  // The text window that ClrScr and Write work in (absolute coordinates,
  // inclusive); the whole screen after Attach.
  void SetWindow(int x1, int y1, int x2, int y2);
  // Clears the text window in the current attribute and puts the cursor at
  // its top-left corner.
  void ClrScr();

  // Writes bytes at the cursor in the current attribute: CR goes to the
  // window's left edge, LF to the next row, BS one column left, BEL is
  // ignored; text wraps at the window's right edge and the window scrolls up
  // at its bottom. Refreshes the changed cells.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});

  // Key input in the byte form of the PC console: an extended key is read
  // as 0 and then, on the next call, its scan code. Both place the device's
  // cursor at the console cursor first (ConsoleDevice::AwaitKey).
  bool KeyPressed();
  // InputEnded(): the input has ended (see ConsoleDevice::InputEnded).
  bool InputEnded() { return pendingScan_ < 0 && device_->InputEnded(); }
  uint8_t ReadKey();
  void Delay(int ms) { device_->Sleep(ms); }

  void Suspend() { device_->Suspend(); }
  void Resume();
  void Shutdown() { device_->Shutdown(); }
  void ShutdownAfterFailure() { device_->ShutdownAfterFailure(); }

 private:
  Frame MakeFrame(bool full) const;
  void PutChar(uint8_t ch);
  void NewLine();

  std::unique_ptr<ConsoleDevice> device_;
  std::function<void()> resizeHandler_;
  int held_ = 0;
  std::vector<Cell> cells_;
  int width_ = 0, height_ = 0;
  int curCol_ = 1, curRow_ = 1;
  int winX1_ = 1, winY1_ = 1, winX2_ = 1, winY2_ = 1;
  uint8_t attr_ = 0x07;
  CursorShape shape_ = CursorShape::Underline;
  int pendingScan_ = -1;
};

Console& TheConsole();

// A device that shows nothing and whose input has ended (every key is Esc).
std::unique_ptr<ConsoleDevice> MakeNullDevice(int width = 80, int height = 25);

// The in-memory device for tests: any size, scripted keys (Esc once the
// script is used up), counts of what was asked of it.
class MemoryDevice : public ConsoleDevice {
 public:
  MemoryDevice(int width, int height, bool mono = false)
      : width_(width), height_(height), mono_(mono) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool IsMono() const override { return mono_; }
  void Present(const Frame& frame) override;
  void AwaitKey(const Frame& frame) override { awaitedAt = {frame.cursorCol, frame.cursorRow}; }
  bool KeyAvailable() override { return !keys_.empty(); }
  bool InputEnded() override { return keys_.empty(); }
  int ReadKey(const Frame& frame) override;
  bool TakeNewSize(int& width, int& height) override;
  void Sleep(int ms) override { sleptMs += ms; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  void Shutdown() override { ++shutdowns; }
  void ShutdownAfterFailure() override { ++failedShutdowns; }

  // Script: ordinary characters as they are, extended keys with keys::Ext().
  void PushKey(int key) { keys_.push_back(key); }
  // PushResize(): at this point of the script the screen becomes width x
  // height (the read that reaches it answers kScreenResized).
  void PushResize(int width, int height) { keys_.push_back(kResizeMark | width << 8 | height); }
  void PushKeys(std::string_view chars);
  size_t PendingKeys() const { return keys_.size(); }
  void ClearKeys() { keys_.clear(); }

  int fullRefreshes = 0;
  int partialRefreshes = 0;
  int keyWaits = 0;  // ReadKey calls, scripted or not
  // The cursor (column, row) given to the last AwaitKey.
  std::pair<int, int> awaitedAt{0, 0};
  int sleptMs = 0;
  int suspends = 0, resumes = 0, shutdowns = 0, failedShutdowns = 0;
  // Snapshot of the screen text taken at each ReadKey (for checking what a
  // dialog showed while it waited).
  std::vector<std::vector<Cell>> waits;
  bool recordWaits = false;

 private:
  static constexpr int kResizeMark = 1 << 30;
  int width_, height_;
  bool mono_;
  int newWidth_ = 0, newHeight_ = 0;  // a resize read from the script, not yet taken
  std::deque<int> keys_;
};

// Installs a fresh in-memory console of the given size and returns its
// device (owned by the console). Used by the tests.
MemoryDevice& UseMemoryConsole(int width, int height, bool mono = false);

// Text of one screen row as its code page 437 bytes (tests compare with
// literal pictures).
std::string RowBytes(const Console& con, int row);
// Text of one screen row in UTF-8, trailing blanks kept.
std::string RowUtf8(const Console& con, int row);

}  // namespace platform
