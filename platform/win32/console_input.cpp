#include "platform/win32/console_input.h"

#include "base/keys.h"
#include "platform/win32/console_keys.h"

namespace platform::win32 {

bool ConsoleKeyReader::TakeEvent() {
  INPUT_RECORD record;
  DWORD n = 0;
  if (!::ReadConsoleInputW(in_, &record, 1, &n) || n == 0) return false;
  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized_ = true;
  if (record.EventType != KEY_EVENT) return true;
  const int key = TranslateKeyEvent(record.Event.KeyEvent);
  if (key == 0) return true;
  // A held key reports its repeats in one event; each is a key press. The
  // count is bounded so one event cannot flood the queue.
  const int repeats = record.Event.KeyEvent.bKeyDown ? record.Event.KeyEvent.wRepeatCount : 1;
  for (int i = 0; i < (repeats < 1 ? 1 : repeats > 64 ? 64 : repeats); ++i) keys_.push_back(key);
  return true;
}

int ConsoleKeyReader::Read() {
  while (keys_.empty()) {
    if (TakeResize()) return kResized;
    if (ended_) return keys::kEsc;
    if (!TakeEvent()) ended_ = true;
  }
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

bool ConsoleKeyReader::TakeResize() {
  const bool resized = resized_;
  resized_ = false;
  return resized;
}

bool ConsoleKeyReader::Available() {
  while (keys_.empty() && !ended_) {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0) break;
    if (!TakeEvent()) ended_ = true;
  }
  return !keys_.empty();
}

StreamKeyReader::StreamKeyReader(HANDLE in)
    : in_(in),
      type_(in == nullptr || in == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : ::GetFileType(in)) {
  if (in == nullptr || in == INVALID_HANDLE_VALUE) ended_ = true;
  DWORD errors = 0;
  COMSTAT status{};
  commPort_ = type_ == FILE_TYPE_CHAR && ::ClearCommError(in, &errors, &status);
}

StreamKeyReader::FillResult StreamKeyReader::ReadSome() {
  char buf[256];
  DWORD n = 0;
  if (!::ReadFile(in_, buf, sizeof buf, &n, nullptr) || n == 0) return FillResult::End;
  decoder_.Feed(std::string_view(buf, n));
  return FillResult::Data;
}

int StreamKeyReader::Waiting() {
  if (type_ == FILE_TYPE_PIPE) {
    DWORD avail = 0;
    if (::PeekNamedPipe(in_, nullptr, 0, nullptr, &avail, nullptr)) return avail > 0 ? 1 : 0;
    return ::GetLastError() == ERROR_BROKEN_PIPE ? -1 : 0;
  }
  DWORD errors = 0;
  COMSTAT status{};
  if (!::ClearCommError(in_, &errors, &status)) return -1;  // the port is gone
  return status.cbInQue > 0 ? 1 : 0;
}

StreamKeyReader::FillResult StreamKeyReader::Fill(int timeoutMs) {
  if (ended_) return FillResult::End;
  // A file never keeps us waiting. Neither do devices other than a serial
  // port: NUL ends at its first read, others answer with what they have.
  if (timeoutMs < 0 || type_ == FILE_TYPE_DISK) return ReadSome();
  if (type_ != FILE_TYPE_PIPE && !commPort_) return ReadSome();
  // A pipe or a serial port is watched until bytes come, the other side
  // goes or the time is up.
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    const int waiting = Waiting();
    if (waiting < 0) return FillResult::End;
    if (waiting > 0) return ReadSome();
    if (::GetTickCount64() >= deadline) return FillResult::Timeout;
    ::Sleep(5);
  }
}

}  // namespace platform::win32
