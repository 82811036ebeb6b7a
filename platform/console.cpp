#include "platform/console.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/keys.h"
#include "platform/system.h"

namespace platform {

namespace {

class NullDevice : public ConsoleDevice {
 public:
  NullDevice(int w, int h) : w_(w), h_(h) {}
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  void Present(const Frame&) override {}
  bool KeyAvailable() override { return false; }
  bool InputEnded() override { return true; }
  int ReadKey(const Frame&) override { return keys::kEsc; }
  void Sleep(int) override {}

 private:
  int w_, h_;
};

constexpr Cell kBlank = MakeCell(' ', 0x07);

}  // namespace

std::unique_ptr<ConsoleDevice> MakeNullDevice(int width, int height) {
  return std::make_unique<NullDevice>(width, height);
}

Console::Console() {
  Attach(MakeNullDevice());
}

void Console::Attach(std::unique_ptr<ConsoleDevice> device) {
  device_ = std::move(device);
  // The buffer has at least one cell even if the device reports size 0, and frames carry these
  // clamped sizes, not the device's own.
  width_ = std::clamp(device_->Width(), 1, 255);
  height_ = std::clamp(device_->Height(), 1, 255);
  cells_.assign(static_cast<size_t>(width_) * height_, kBlank);
  winX1_ = 1, winY1_ = 1, winX2_ = width_, winY2_ = height_;
  curCol_ = 1, curRow_ = 1;
  attr_ = 0x07;
  shape_ = CursorShape::Underline;
  // A scan code still owed from the previous device's key must not be delivered as input from the
  // new one.
  pendingScan_ = -1;
}

Cell Console::At(int col, int row) const {
  if (col < 1 || row < 1 || col > width_ || row > height_) return kBlank;
  return cells_[static_cast<size_t>(row - 1) * width_ + (col - 1)];
}

Frame Console::MakeFrame(bool full) const {
  return Frame{cells_.data(), width_, height_, curCol_, curRow_, shape_, full};
}

void Console::Refresh(bool full) {
  if (held_ > 0) return;
  device_->Present(MakeFrame(full));
}

bool Console::TakeResize() {
  int w = 0, h = 0;
  if (!device_->TakeNewSize(w, h)) return false;
  w = std::clamp(w, 1, 255);
  h = std::clamp(h, 1, 255);
  std::vector<Cell> cells(static_cast<size_t>(w) * h, kBlank);
  for (int r = 0; r < std::min(h, height_); ++r)
    std::copy_n(cells_.begin() + static_cast<long>(r) * width_, std::min(w, width_),
                cells.begin() + static_cast<long>(r) * w);
  cells_.swap(cells);
  width_ = w;
  height_ = h;
  winX1_ = 1, winY1_ = 1, winX2_ = width_, winY2_ = height_;
  curCol_ = std::clamp(curCol_, 1, width_);
  curRow_ = std::clamp(curRow_, 1, height_);
  {
    const HoldRefresh hold(*this);
    if (resizeHandler_) resizeHandler_();
  }
  return true;
}

void Console::SetCursorShape(CursorShape shape) {
  shape_ = shape;
  Refresh(false);
}

void Console::GotoXY(int col, int row) {
  curCol_ = std::clamp(col, 1, width_);
  curRow_ = std::clamp(row, 1, height_);
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  x1 = std::clamp(x1, 1, width_);
  x2 = std::clamp(x2, 1, width_);
  y1 = std::clamp(y1, 1, height_);
  y2 = std::clamp(y2, 1, height_);
  // Clamping comes first, so on 80 columns a window 70..90 becomes 70..80; one still reversed
  // after it leaves window and cursor as they were.
  if (x1 > x2 || y1 > y2) return;
  winX1_ = x1, winY1_ = y1, winX2_ = x2, winY2_ = y2;
  GotoXY(winX1_, winY1_);
}

void Console::ClrScr() {
  const Cell blank = MakeCell(' ', attr_);
  for (int r = winY1_; r <= winY2_; ++r)
    for (int c = winX1_; c <= winX2_; ++c)
      cells_[static_cast<size_t>(r - 1) * width_ + (c - 1)] = blank;
  GotoXY(winX1_, winY1_);
  Refresh(false);
}

// Moves down a row and keeps the column; on the window's last row the cursor stays and the
// contents move up instead, the freed row taking the current attribute.
void Console::NewLine() {
  if (curRow_ < winY2_) {
    ++curRow_;
    return;
  }
  // Scroll the window up by one row.
  for (int r = winY1_; r < winY2_; ++r)
    for (int c = winX1_; c <= winX2_; ++c)
      cells_[static_cast<size_t>(r - 1) * width_ + (c - 1)] =
          cells_[static_cast<size_t>(r) * width_ + (c - 1)];
  const Cell blank = MakeCell(' ', attr_);
  for (int c = winX1_; c <= winX2_; ++c)
    cells_[static_cast<size_t>(winY2_ - 1) * width_ + (c - 1)] = blank;
}

void Console::PutChar(uint8_t ch) {
  switch (ch) {
    case '\r':
      curCol_ = winX1_;
      return;
    case '\n':
      NewLine();
      return;
    case 8:
      if (curCol_ > winX1_) --curCol_;
      return;
    case 7:
      return;
    default:
      break;
  }
  // The cursor may stand outside the window after a GotoXY; clamp it in.
  curCol_ = std::clamp(curCol_, winX1_, winX2_);
  curRow_ = std::clamp(curRow_, winY1_, winY2_);
  cells_[static_cast<size_t>(curRow_ - 1) * width_ + (curCol_ - 1)] = MakeCell(ch, attr_);
  // Wrapping happens as soon as the last column is filled, not at the next character: 80
  // characters in an 80-column window already end on the next row, and filling the bottom-right
  // cell scrolls.
  if (curCol_ < winX2_) {
    ++curCol_;
  } else {
    curCol_ = winX1_;
    NewLine();
  }
}

void Console::Write(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
  Refresh(false);
}

void Console::WriteLn(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
  PutChar('\r');
  PutChar('\n');
  Refresh(false);
}

bool Console::KeyPressed() {
  // The second half of an extended key counts as a key, without asking the device.
  if (pendingScan_ >= 0) return true;
  device_->AwaitKey(MakeFrame(false));
  return device_->KeyAvailable();
}

uint8_t Console::ReadKey() {
  if (pendingScan_ >= 0) {
    const uint8_t scan = static_cast<uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  int key = kScreenResized;
  while (key == kScreenResized) {
    TakeResize();
    const Frame frame = MakeFrame(false);
    device_->AwaitKey(frame);
    key = device_->ReadKey(frame);
  }
  if (keys::IsExtended(key)) {
    pendingScan_ = key & 0xFF;
    return 0;
  }
  return static_cast<uint8_t>(key & 0xFF);
}

void Console::Resume() {
  device_->Resume();
  Refresh(true);
}

Console& TheConsole() {
  static Console console;
  return console;
}

// ---- in-memory device ----

void MemoryDevice::Present(const Frame& frame) {
  if (frame.full)
    ++fullRefreshes;
  else
    ++partialRefreshes;
}

int MemoryDevice::ReadKey(const Frame& frame) {
  ++keyWaits;
  if (recordWaits)
    waits.emplace_back(frame.cells, frame.cells + static_cast<size_t>(frame.width) * frame.height);
  if (keys_.empty()) return keys::kEsc;
  const int k = keys_.front();
  keys_.pop_front();
  if ((k & kResizeMark) != 0) {
    newWidth_ = k >> 8 & 0xFF;
    newHeight_ = k & 0xFF;
    return kScreenResized;
  }
  return k;
}

bool MemoryDevice::TakeNewSize(int& width, int& height) {
  if (newWidth_ == 0) return false;
  width = width_ = newWidth_;
  height = height_ = newHeight_;
  newWidth_ = newHeight_ = 0;
  return true;
}

void MemoryDevice::PushKeys(std::string_view chars) {
  // The cast keeps bytes from 0x80 up positive where char is signed: 0x84 is queued as 132, not
  // -124.
  for (char c : chars) keys_.push_back(static_cast<uint8_t>(c));
}

MemoryDevice& UseMemoryConsole(int width, int height, bool mono) {
  auto dev = std::make_unique<MemoryDevice>(width, height, mono);
  // The reference is taken before ownership moves to the console; it is valid until another device
  // is attached.
  MemoryDevice& ref = *dev;
  TheConsole().Attach(std::move(dev));
  return ref;
}

std::string RowBytes(const Console& con, int row) {
  std::string s;
  for (int c = 1; c <= con.Width(); ++c) s += static_cast<char>(CellChar(con.At(c, row)));
  return s;
}

std::string RowUtf8(const Console& con, int row) {
  std::string s;
  for (int c = 1; c <= con.Width(); ++c) AppendUtf8(s, kCp437ToUnicode[CellChar(con.At(c, row))]);
  return s;
}

// The console is given back the same way whichever backend drew it; only
// the backend's own shut-down differs, and the device does that.
void StopConsole() {
  // One last refresh puts the cursor where the program left it.
  TheConsole().Refresh(false);
  TheConsole().Shutdown();
}

void StopConsoleAfterFailure() {
  TheConsole().Refresh(false);
  TheConsole().ShutdownAfterFailure();
}

}  // namespace platform
