// The buffered text file. Reading keeps the invariant of textfile.h (the
// buffer holds the bytes just before the raw file pointer); writing
// collects bytes in the buffer (bufPos of them) until it is full, flushed or
// closed.
#include "platform/textfile.h"
#include "base/run_errors.h"

#include <algorithm>
#include <cstring>

#include "platform/io_result.h"

namespace platform {

namespace {

constexpr uint8_t kCtrlZ = 26;
constexpr std::string_view kLineEnd = "\r\n";  // the system's line end

bool Reading(const TextFile& f) {
  return f.mode == TextMode::Input || f.mode == TextMode::InOut;
}
bool Writing(const TextFile& f) {
  return f.mode == TextMode::Output || f.mode == TextMode::InOut;
}

// The buffer's capacity as it can be used: at least one byte, and the
// vector grown when a caller set bufCap beyond it.
size_t Capacity(TextFile& f) {
  if (f.bufCap < 1) f.bufCap = 1;
  const size_t cap = static_cast<size_t>(f.bufCap);
  if (f.buffer.size() < cap) f.buffer.resize(cap);
  return cap;
}

void Open(TextFile& f, std::string_view name, FileHandle (*opener)(std::string_view),
          TextMode mode) {
  if (IoPending()) return;
  if (f.mode != TextMode::Closed) {
    SetIoResult(run_error::kFileNotAssigned, f.name);
    return;
  }
  const FileHandle h = opener(name);
  if (h == kNoFile) return;
  f.handle = h;
  f.mode = mode;
  f.bufEnd = 0;
  f.bufPos = 0;
  f.name.assign(name);
}

// Check(): false while a result is pending; false with 103 for a closed
// file and with `wrongMode` when the file is open the other way.
bool Check(TextFile& f, bool wantRead, int wrongMode) {
  if (IoPending()) return false;
  if (f.mode == TextMode::Closed) {
    SetIoResult(run_error::kFileNotOpen, f.name);
    return false;
  }
  if (wantRead ? !Reading(f) : !Writing(f)) {
    SetIoResult(wrongMode, f.name);
    return false;
  }
  return true;
}

FileHandle OpenForReading(std::string_view name) {
  return FileOpen(name, OpenMode::Read);
}

}  // namespace

void TextSetBuffer(TextFile& f, int32_t size) {
  if (f.mode != TextMode::Closed) return;  // a buffer in use is never swapped
  f.bufCap = std::max<int32_t>(size, 1);
  f.buffer.assign(static_cast<size_t>(f.bufCap), 0);
  f.bufEnd = 0;
  f.bufPos = 0;
}

void TextReset(TextFile& f, std::string_view name) {
  Open(f, name, OpenForReading, TextMode::Input);
}

void TextRewrite(TextFile& f, std::string_view name) {
  Open(f, name, FileCreate, TextMode::Output);
}

void TextAppend(TextFile& f, std::string_view name) {
  Open(f, name, FileOpenAppend, TextMode::Output);
}

void TextOpenDevice(TextFile& f, std::string_view devicePath) {
  // Opened for appending and never created: a device is written as it is,
  // and a plain file standing in its place is never overwritten.
  Open(f, devicePath, FileOpenAppend, TextMode::Output);
}

void TextClose(TextFile& f) {
  if (IoPending()) return;
  if (f.mode == TextMode::Closed) {
    SetIoResult(run_error::kFileNotOpen, f.name);
    return;
  }
  if (Writing(f)) TextFlush(f);
  // The handle is released even when the flush failed; the first failure
  // is the one left.
  const int flushed = IoResult();
  // A copy: the close below may leave a result of its own.
  const std::string file = IoResultFile();  // NOLINT(performance-unnecessary-copy-initialization)
  FileClose(f.handle);
  f.handle = kNoFile;
  f.mode = TextMode::Closed;
  f.bufEnd = 0;
  f.bufPos = 0;
  if (flushed != 0) {
    DropIoResult();
    SetIoResult(flushed, file);
  }
}

bool TextFill(TextFile& f) {
  if (!Check(f, true, 104)) return false;
  if (f.bufPos >= 0 && f.bufPos < f.bufEnd) return true;
  const size_t cap = Capacity(f);
  f.bufEnd = 0;
  f.bufPos = 0;
  const int64_t got = FileRead(f.handle, f.buffer.data(), static_cast<int64_t>(cap));
  if (IoPending()) return false;
  f.bufEnd = static_cast<int32_t>(got);
  return got > 0;
}

bool TextEof(TextFile& f) {
  if (!Check(f, true, 104)) return true;
  if ((f.bufPos < 0 || f.bufPos >= f.bufEnd) && !TextFill(f)) return true;
  if (static_cast<size_t>(f.bufPos) >= f.buffer.size()) return true;  // fields out of step
  return f.buffer[static_cast<size_t>(f.bufPos)] == kCtrlZ;
}

void TextWrite(TextFile& f, std::string_view text) {
  if (!Check(f, false, 105)) return;
  const size_t cap = Capacity(f);
  f.bufEnd = 0;
  if (f.bufPos < 0 || static_cast<size_t>(f.bufPos) > cap) f.bufPos = 0;
  while (!text.empty()) {
    if (static_cast<size_t>(f.bufPos) == cap) {
      TextFlush(f);
      if (IoPending()) return;
    }
    const size_t n = std::min(text.size(), cap - static_cast<size_t>(f.bufPos));
    std::memcpy(f.buffer.data() + f.bufPos, text.data(), n);
    f.bufPos += static_cast<int32_t>(n);
    text.remove_prefix(n);
  }
}

void TextWriteLn(TextFile& f, std::string_view text) {
  TextWrite(f, text);
  TextWrite(f, kLineEnd);
}

void TextFlush(TextFile& f) {
  if (IoPending()) return;
  if (f.mode == TextMode::Closed) {
    SetIoResult(run_error::kFileNotOpen, f.name);
    return;
  }
  if (!Writing(f) || f.bufPos <= 0) return;
  const size_t n = std::min(static_cast<size_t>(f.bufPos), Capacity(f));
  f.bufPos = 0;  // a failed write is not tried again
  FileWrite(f.handle, f.buffer.data(), static_cast<int64_t>(n));
}

}  // namespace platform
