#include "viewer/textpos.h"

#include <algorithm>
#include <limits>

#include "platform/files.h"
#include "platform/iores.h"

namespace viewer {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kNul = 0;
constexpr uint8_t kCtrlZ = 26;

// The usable buffer size: the declared capacity, never more than the
// storage behind it.
int32_t Capacity(const platform::TextFile& f) {
  const auto storage = static_cast<int64_t>(f.buffer.size());
  return static_cast<int32_t>(std::clamp<int64_t>(f.bufCap, 0, storage));
}

int32_t ClampPos(int64_t p) {
  return static_cast<int32_t>(std::clamp<int64_t>(p, 0, std::numeric_limits<int32_t>::max()));
}

uint8_t ByteAt(const platform::TextFile& f, int32_t i) {
  return f.buffer[static_cast<size_t>(i)];
}

int32_t FileSizeChecked(platform::TextFile& f) {
  const int64_t size = platform::FileSize(f.handle);
  platform::IoCheck();
  return ClampPos(size);
}

// SetRawPos(): moves the handle's file pointer; a failure raises.
void SetRawPos(platform::TextFile& f, int32_t p) {
  platform::FileSeek(f.handle, p);
  platform::IoCheck();
}

// InStep(): makes sure the buffer fields describe bytes of the buffer; fields
// out of step (never left so by this module or the text layer) drop the
// buffer, which keeps the invariant with an empty buffer at the raw position.
void InStep(platform::TextFile& f) {
  if (f.mode != platform::TextMode::Input) return;  // a writer's buffer is never dropped
  const int32_t cap = Capacity(f);
  if (f.bufEnd < 0 || f.bufEnd > cap || f.bufPos < 0 || f.bufPos > f.bufEnd) {
    f.bufEnd = 0;
    f.bufPos = 0;
  }
}

// LoadAt(): TextLoadAt, telling whether the seek succeeded.
bool LoadAt(platform::TextFile& f, int32_t p) {
  if (p < 0) return false;
  platform::FileSeek(f.handle, p);
  if (platform::IoResult() != 0) return false;
  const int64_t n = platform::FileRead(f.handle, f.buffer.data(), Capacity(f));
  platform::IoCheck();
  f.bufEnd = static_cast<int32_t>(std::clamp<int64_t>(n, 0, Capacity(f)));
  f.bufPos = 0;
  return true;
}

}  // namespace

int32_t TextRawPos(platform::TextFile& f) {
  const int64_t p = platform::FilePos(f.handle);
  platform::IoCheck();
  return ClampPos(p);
}

int32_t TextPos(platform::TextFile& f) {
  return TextRawPos(f) - f.bufEnd + f.bufPos;
}

void TextLoadAt(platform::TextFile& f, int32_t p) {
  LoadAt(f, p);
}

void TextSeekEnd(platform::TextFile& f) {
  SetRawPos(f, FileSizeChecked(f));
  f.bufEnd = 0;
  f.bufPos = 0;
}

bool TextAtEnd(platform::TextFile& f) {
  if (f.bufPos < f.bufEnd) return false;
  return TextRawPos(f) == FileSizeChecked(f);
}

void TextBackLines(platform::TextFile& f, uint16_t n, int32_t& moved) {
  moved = 0;
  InStep(f);
  const int32_t cap = Capacity(f);
  int32_t raw = TextRawPos(f);
  // At the start of the file there is nothing to pass (an empty file
  // included, whose end is also its start).
  if (cap <= 0 || raw - f.bufEnd + f.bufPos <= 0) return;

  // k: the CRs still to pass. A position inside the file is just behind the
  // CR that ends the previous line, so one more has to be passed; the end of
  // a file whose last line has no line end is the start of a line after it.
  int32_t k = static_cast<int32_t>(n) + 1;
  if (TextAtEnd(f)) {
    const bool empty = f.bufEnd == 0;
    const uint8_t last = empty ? 0 : ByteAt(f, f.bufEnd - 1);
    if (empty || (last != kCr && last != kLf && last != kCtrlZ)) k = n;
  }

  // Behind a position without a buffer (the end, after TextSeekEnd) the
  // first block decides whether the file ends with a line end: the CR of a
  // last CR or CR LF (or CR Ctrl-Z) belongs to the line that is to be the
  // start, so it is not counted.
  int32_t ignoreCr = -1;
  auto EndingCr = [](int32_t lastPos, uint8_t last) -> int32_t {
    if (last == kCr) return lastPos;
    if (last == kLf || last == kCtrlZ) return lastPos - 1;
    return -1;
  };
  bool passedCr = false;
  bool atStart = false;
  while (k > 0) {
    if (f.bufPos > 0) {
      --f.bufPos;
    } else if (raw >= cap + f.bufEnd) {
      // A whole buffer lies before the block: load the block that ends where
      // the current one starts.
      const bool wasEmpty = f.bufEnd == 0;
      raw -= f.bufEnd;
      if (!LoadAt(f, raw - cap) || f.bufEnd <= 0) {  // the file shrank under us: treat as its start
        atStart = true;
        break;
      }
      raw = raw - cap + f.bufEnd;
      f.bufPos = f.bufEnd - 1;
      if (wasEmpty) ignoreCr = EndingCr(raw - 1, ByteAt(f, f.bufEnd - 1));
    } else if (raw - f.bufEnd > 0) {
      // Less than a buffer lies before the block: load all of it from the
      // start of the file.
      const bool wasEmpty = f.bufEnd == 0;
      raw -= f.bufEnd;
      if (!LoadAt(f, 0)) {
        atStart = true;
        break;
      }
      raw = std::min(raw, std::max(f.bufEnd, 0));
      f.bufEnd = raw;
      f.bufPos = raw;
      if (f.bufPos > 0) --f.bufPos;
      SetRawPos(f, raw);
      if (raw <= 0) {
        atStart = true;
        break;
      }
      if (wasEmpty) ignoreCr = EndingCr(raw - 1, ByteAt(f, raw - 1));
    } else {
      atStart = true;
      break;
    }
    if (ByteAt(f, f.bufPos) == kCr && raw - f.bufEnd + f.bufPos != ignoreCr) {
      --k;
      passedCr = true;
    }
  }

  if (k == 0 && passedCr && !atStart) {
    // Step forward over the CR and an LF right behind it.
    auto stepForward = [&] {
      if (f.bufPos < f.bufEnd - 1) {
        ++f.bufPos;
      } else {
        if (LoadAt(f, raw)) raw += f.bufEnd;
      }
    };
    stepForward();
    if (f.bufPos < f.bufEnd && ByteAt(f, f.bufPos) == kLf) stepForward();
  }
  if (atStart && k > 0) --k;  // the start of the file counts as one line end
  moved = std::max(static_cast<int32_t>(n) - k, 0);
}

void TextReadLine(platform::TextFile& f, Str255& s) {
  s.len = 0;
  const std::string line = TextReadLine(f);
  s.Set(line);
}

std::string TextReadLine(platform::TextFile& f) {
  InStep(f);
  std::string s;
  for (;;) {
    // Inside the buffer the end-of-file test could only see a Ctrl-Z, which
    // is part of the line here; it matters once the buffer is consumed.
    if (f.bufPos >= f.bufEnd && platform::TextEof(f)) {
      platform::IoCheck();  // a failing refill
      if (!(f.bufPos < f.bufEnd && ByteAt(f, f.bufPos) == kCtrlZ)) break;
    }
    if (f.bufPos >= f.bufEnd) {
      TextLoadAt(f, TextPos(f));
      if (f.bufPos >= f.bufEnd) break;
    }
    const uint8_t c = ByteAt(f, f.bufPos);
    if (c == kCr || c == kLf || c == kNul) {
      ++f.bufPos;
      if (f.bufPos == f.bufEnd) TextLoadAt(f, TextPos(f));
      if (f.bufPos < f.bufEnd) {
        const uint8_t next = ByteAt(f, f.bufPos);
        if ((c == kCr && next == kLf) || (c == kLf && next == kCr)) ++f.bufPos;
      }
      break;
    }
    if (s.size() < 255) s += static_cast<char>(c);
    ++f.bufPos;
  }
  return s;
}

}  // namespace viewer
