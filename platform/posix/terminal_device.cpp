#include "platform/posix/terminal_device.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/keys.h"
#include "platform/io_result.h"
#include "platform/posix/terminal_signals.h"
#include "platform/system.h"

namespace platform {

void TerminalSize(int fd, int& width, int& height) {
  width = 80;
  height = 25;
  struct winsize ws = {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return;
  if (ws.ws_col > 0) width = std::min<int>(ws.ws_col, 255);
  if (ws.ws_row > 0) height = std::min<int>(ws.ws_row, 255);
}

std::string TooSmallNotice(int width, int height, int needWidth, int needHeight) {
  const std::string is = std::to_string(width) + "x" + std::to_string(height);
  const std::string needs = std::to_string(needWidth) + "x" + std::to_string(needHeight);
  // The longest form that fits the width says both sizes whole; on a
  // terminal too narrow for any line of them, one size a row.
  const std::string forms[] = {
      "the terminal is " + is + "; it needs at least " + needs,
      "terminal " + is + ", needs " + needs,
      is + ", needs " + needs,
      is + " < " + needs,
  };
  for (const std::string& form : forms)
    if (static_cast<int>(form.size()) <= width) return form;
  return is + "\r\n<\r\n" + needs;
}

TerminalDevice::TerminalDevice(const TerminalConfig& config)
    : config_(config), renderer_(config.dialect, config.glyphs), reader_(config.inFd) {
  config_.width = std::clamp(config_.width, 1, 255);
  config_.height = std::clamp(config_.height, 1, 255);
  reader_.SetTerminalKeys(config_.termKeys);
  shownWidth_ = layoutWidth_ = minWidth_ = config_.width;
  shownHeight_ = layoutHeight_ = minHeight_ = config_.height;
  if (config_.rawInput) {
    modes_.termFd = config_.inFd;
    modes_.saved = config_.saved;
    modes_.raw = MakeRawModes(config_.saved);
  }
  if (config_.draw) {
    modes_.outFd = config_.outFd;
    SetModeSequences(modes_, renderer_.ModeStartSequence(), renderer_.RestoreSequence(),
                     TerminalRenderer::FreshLineSequence());
  }
  modes_.wanted = 1;
  EnterModes(modes_);
  if (config_.guard) InstallSignalGuard(&modes_);
}

TerminalDevice::~TerminalDevice() {
  Shutdown();
}

void TerminalDevice::Write(const std::string& data) {
  if (data.empty()) return;
  writeCalls_ += static_cast<uint64_t>(WriteFully(config_.outFd, data.data(), data.size()));
}

void TerminalDevice::WriteTranscript(const std::string& text) {
  if (text.empty() || transcriptError_ != 0) return;
  int error = 0;
  writeCalls_ += static_cast<uint64_t>(WriteFully(config_.outFd, text.data(), text.size(), &error));
  // Nobody reads what the dialogs show any more: the run ends as a failed
  // console write (exit code 217) before it waits for another answer.
  if (error == EPIPE) {
    throw RunFailure(MapErrno(EPIPE), "the transcript on standard output has no reader");
  }
  // A closed standard output was the caller's choice: nothing to say. Any
  // other failure (a full disk, an I/O error) leaves the transcript short;
  // the conversions go on, no more of it is written, and the end of the
  // run says so.
  if (error != 0 && error != EBADF) transcriptError_ = error;
}

void TerminalDevice::CheckRepaint() {
  if (config_.guard && TakeRepaintRequest()) {
    renderer_.Invalidate(true);
    MeasureTerminal();
  }
}

void TerminalDevice::MeasureTerminal() {
  // A size that cannot be read leaves the one known.
  struct winsize ws = {};
  if (::ioctl(config_.outFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
  const int width = std::min<int>(ws.ws_col, 255);
  const int height = std::min<int>(ws.ws_row, 255);
  if (width != shownWidth_ || height != shownHeight_) noticeShown_ = false;
  shownWidth_ = width;
  shownHeight_ = height;
}

bool TerminalDevice::TakeNewSize(int& width, int& height) {
  if (shut_ || !config_.draw || suspended_) return false;
  CheckRepaint();
  if (!ResizeWaiting()) return false;
  width = layoutWidth_ = shownWidth_;
  height = layoutHeight_ = shownHeight_;
  return true;
}

void TerminalDevice::SetMinimumSize(int width, int height) {
  minWidth_ = std::clamp(width, 1, 255);
  minHeight_ = std::clamp(height, 1, 255);
  noticeShown_ = false;
}

void TerminalDevice::SetKeptRows(int rows) {
  if (!config_.draw) return;
  keptRows_ = std::max(rows, 0);
  // The signal handlers read the sequence: it is set whole or not at all.
  const std::string end = TerminalRenderer::EndBelowSequence(rows);
  modes_.freshLen = 0;
  std::memcpy(modes_.fresh, end.data(), std::min(end.size(), sizeof modes_.fresh));
  modes_.freshLen = std::min(end.size(), sizeof modes_.fresh);
}

void TerminalDevice::RenderFitted(const Frame& frame) {
  if (frame.width <= shownWidth_ && frame.height <= shownHeight_) {
    renderer_.Render(frame, out_);
    return;
  }
  // Frames of the old size until the program lays its screen out again:
  // what fits of them, never a cell past the terminal's edge.
  const int w = std::min(frame.width, shownWidth_), h = std::min(frame.height, shownHeight_);
  fitted_.resize(static_cast<size_t>(w) * h);
  for (int r = 0; r < h; ++r)
    std::copy_n(frame.cells + static_cast<size_t>(r) * frame.width, w,
                fitted_.begin() + static_cast<long>(r) * w);
  Frame cut = frame;
  cut.cells = fitted_.data();
  cut.width = w;
  cut.height = h;
  renderer_.Render(cut, out_);
}

void TerminalDevice::ShowTooSmall() {
  if (noticeShown_) return;
  noticeShown_ = true;
  const std::string notice = TooSmallNotice(shownWidth_, shownHeight_, minWidth_, minHeight_);
  out_.assign("\x1b[0m\x1b[H\x1b[2J");
  // Each row of it cut to the width, so nothing wraps (only a terminal
  // narrower than one size is that narrow).
  size_t start = 0;
  for (int row = 0; start <= notice.size() && row < std::max(shownHeight_, 1); ++row) {
    const size_t end = std::min(notice.find("\r\n", start), notice.size());
    if (row > 0) out_ += "\r\n";
    out_ += notice.substr(start, std::min<size_t>(end - start, static_cast<size_t>(shownWidth_)));
    start = end + 2;
  }
  Write(out_);
  renderer_.Invalidate(true);  // the screen is drawn anew once it fits
}

void TerminalDevice::Repaint(const Frame& frame) {
  renderer_.Invalidate(true);
  out_.clear();
  RenderFitted(frame);
  renderer_.MoveCursor(frame.cursorCol, frame.cursorRow, out_);
  Write(out_);
}

void TerminalDevice::Present(const Frame& frame) {
  if (shut_) return;
  cursorCol_ = frame.cursorCol;
  cursorRow_ = frame.cursorRow;
  if (!config_.draw) {
    transcript_.Note(frame);
    return;
  }
  if (suspended_) return;
  CheckRepaint();
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  noticeShown_ = false;
  out_.clear();
  RenderFitted(frame);
  Write(out_);
}

void TerminalDevice::AwaitKey(const Frame& frame) {
  if (shut_) return;
  cursorCol_ = frame.cursorCol;
  cursorRow_ = frame.cursorRow;
  if (!config_.draw || suspended_) return;
  CheckRepaint();
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  noticeShown_ = false;
  out_.clear();
  RenderFitted(frame);
  renderer_.MoveCursor(frame.cursorCol, frame.cursorRow, out_);
  Write(out_);
}

bool TerminalDevice::KeyAvailable() {
  if (shut_) return false;
  return reader_.Available();
}

bool TerminalDevice::InputEnded() {
  if (shut_) return true;
  return !reader_.Available() && reader_.Ended();
}

int TerminalDevice::ReadKey(const Frame& frame) {
  if (shut_) return keys::kEsc;
  if (!config_.draw) WriteTranscript(transcript_.Capture(frame));
  for (;;) {
    // After a resize or a stop (the signal also wakes the wait), draw
    // everything again; a new size the program can use goes to the console
    // first, which lays the screen out for it.
    if (config_.draw && !suspended_ && config_.guard && TakeRepaintRequest()) {
      MeasureTerminal();
      renderer_.Invalidate(true);
      if (ResizeWaiting()) return kScreenResized;
      if (!TooSmall()) Repaint(frame);
    }
    // Too small to show the screen whole: no key is read (they wait, in
    // order) until the terminal is large enough; then the screen comes back.
    if (config_.draw && !suspended_ && TooSmall()) {
      ShowTooSmall();
      while (TooSmall() && !suspended_) {
        SleepMs(100);
        if (config_.guard) TakeRepaintRequest();
        MeasureTerminal();
        if (TooSmall()) ShowTooSmall();
      }
      noticeShown_ = false;
      if (ResizeWaiting()) return kScreenResized;
      Repaint(frame);
    }
    int key = 0;
    if (reader_.Read(key)) return key;
  }
}

void TerminalDevice::Suspend() {
  if (shut_ || suspended_) return;
  suspended_ = true;
  modes_.wanted = 0;
  modes_.tidy = 1;  // the child starts where the program left the cursor
  LeaveModes(modes_);
  modes_.tidy = 0;
  renderer_.Forget();
  if (config_.guard) SetChildRunning(true);
}

void TerminalDevice::Resume() {
  if (shut_ || !suspended_) return;
  suspended_ = false;
  if (config_.guard) SetChildRunning(false);
  modes_.wanted = 1;
  EnterModes(modes_);
  renderer_.Invalidate(true);  // the child wrote over the screen
}

void TerminalDevice::Shutdown() {
  Leave(false);
}

void TerminalDevice::ShutdownAfterFailure() {
  Leave(true);
}

void TerminalDevice::Leave(bool failed) {
  if (shut_) return;
  shut_ = true;
  if (!failed && config_.draw && modes_.applied && !suspended_) {
    // Leave the cursor where the console has it (the program's end put it
    // there for what follows), the terminal's own colours from there on,
    // then give the modes back.
    // The kept rows stay also when the end left the cursor in them (a run
    // interrupted in the middle of its work): the rest goes from below them.
    const bool inKept = cursorRow_ <= keptRows_;
    Write(renderer_.EndSequence(inKept ? 1 : cursorCol_, inKept ? keptRows_ + 1 : cursorRow_));
    modes_.tidy = 1;
  }
  // After a failure LeaveModes opens a fresh line below the screen first.
  modes_.wanted = 0;
  LeaveModes(modes_);
  if (config_.guard) RemoveSignalGuard();
  if (transcriptError_ != 0) WriteStdErr(TranscriptIncompleteLine(std::strerror(transcriptError_)));
}

}  // namespace platform
