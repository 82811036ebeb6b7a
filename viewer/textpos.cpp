#include "viewer/textpos.h"

#include <algorithm>
#include <limits>

#include "platform/checked_io.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "viewer/textchars.h"

namespace viewer {

using namespace text;

namespace {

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
  const int64_t size = platform::checked::FileSize(f.handle);
  return ClampPos(size);
}

// SetRawPos(): moves the handle's file pointer; a failure raises.
void SetRawPos(platform::TextFile& f, int32_t p) {
  platform::checked::FileSeek(f.handle, p);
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
  const int64_t n = platform::checked::FileRead(f.handle, f.buffer.data(), Capacity(f));
  f.bufEnd = static_cast<int32_t>(std::clamp<int64_t>(n, 0, Capacity(f)));
  f.bufPos = 0;
  return true;
}

// BackWalk: the backward walk of TextBackLines over the blocks of the file.
// It examines one byte at a time, from the byte before the read position
// towards the start, loading the block before the buffered one when the
// buffer is used up; `raw` follows the handle's file pointer, so the
// invariant holds after every step.
class BackWalk {
 public:
  BackWalk(platform::TextFile& f, int32_t cap, int32_t raw) : f_(f), cap_(cap), raw_(raw) {}

  // Step(): goes to the byte before the current one; false at the start of
  // the file (or when the block before turns out empty: the file shrank).
  // A seek or read that fails raises.
  bool Step() {
    if (f_.bufPos > 0) {
      --f_.bufPos;
      return true;
    }
    const int32_t blockStart = BlockStart();
    if (blockStart <= 0) return false;
    // A whole block lies before the buffered one: the block that ends where
    // it starts. Otherwise only the part before the first full block is
    // left: exactly those bytes, read from the start of the file.
    const int32_t from = blockStart >= cap_ ? blockStart - cap_ : 0;
    if (!Load(from, blockStart - from)) return false;
    f_.bufPos = f_.bufEnd - 1;
    return true;
  }
  uint8_t Byte() const { return ByteAt(f_, f_.bufPos); }
  // The file position of the current byte.
  int32_t Pos() const { return BlockStart() + f_.bufPos; }

  // MoveTo(): makes p, a position at or behind the current byte, the next
  // unread one: inside the buffer when it holds p, otherwise by loading the
  // block that starts at p.
  void MoveTo(int32_t p) {
    const int32_t blockStart = BlockStart();
    if (p >= blockStart && p < raw_) {
      f_.bufPos = p - blockStart;
    } else if (Load(p, Capacity(f_))) {
      f_.bufPos = 0;
    }
  }

 private:
  int32_t BlockStart() const { return raw_ - f_.bufEnd; }
  // Load(): reads up to `count` bytes from `from` into the buffer. A failing
  // seek or read raises: a seek that fails is no start of the file. An
  // empty block (the file shrank) counts as failed.
  bool Load(int32_t from, int32_t count) {
    SetRawPos(f_, from);
    const int64_t got = platform::checked::FileRead(f_.handle, f_.buffer.data(), count);
    f_.bufEnd = static_cast<int32_t>(std::clamp<int64_t>(got, 0, count));
    f_.bufPos = 0;
    raw_ = from + f_.bufEnd;
    return f_.bufEnd > 0;
  }

  platform::TextFile& f_;
  const int32_t cap_;
  int32_t raw_;
};

bool IsPairByte(uint8_t c) {
  return c == kCr || c == kLf;
}
bool IsLineEnd(uint8_t c) {
  return c == kCr || c == kLf || c == kNul;
}

}  // namespace

int32_t TextRawPos(platform::TextFile& f) {
  const int64_t p = platform::checked::FilePos(f.handle);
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
  const int32_t raw = TextRawPos(f);
  const int32_t start = raw - f.bufEnd + f.bufPos;
  // At the start of the file there is nothing to pass (an empty file
  // included, whose end is also its start).
  if (cap <= 0 || start <= 0) return;
  const bool atEnd = f.bufPos >= f.bufEnd && raw == FileSizeChecked(f);
  if (atEnd && n == 0) return;  // no line end to pass at the end

  // k: the line ends still to pass. A position inside the file is just
  // behind the line end of the previous line (or inside a line), so one
  // more has to be passed and then stepped over; at the end of a file whose
  // last line has no line end, the end is the start of a line after it.
  // Which case holds at the end is decided by the first byte examined.
  int32_t k = static_cast<int32_t>(n) + 1;
  bool decideAtEnd = atEnd;
  bool skipCtrlZ = atEnd;  // a Ctrl-Z as the last byte marks the end of the file
  // A CR or LF just passed as the last byte of a line end: the other one of
  // the two in front of it belongs to the same line end. Runs of
  // alternating CR and LF bytes are so paired from their right end.
  uint8_t pairWith = 0;
  int32_t target = -1;

  BackWalk walk(f, cap, raw);
  while (walk.Step()) {
    const uint8_t c = walk.Byte();
    if (skipCtrlZ) {
      skipCtrlZ = false;
      if (c == kCtrlZ) continue;
    }
    if (decideAtEnd) {
      decideAtEnd = false;
      if (!IsLineEnd(c)) k = n;
    }
    if (pairWith != 0) {
      const bool paired = c == pairWith;
      pairWith = 0;
      if (paired) continue;  // the first byte of the pair
    }
    if (!IsLineEnd(c)) continue;
    if (--k == 0) {
      target = walk.Pos() + 1;
      break;
    }
    if (IsPairByte(c)) pairWith = c == kCr ? kLf : kCr;
  }

  if (target < 0) {
    // The start of the file counts as one line end.
    if (k > 0) --k;
    target = 0;
  }
  walk.MoveTo(target);
  moved = std::max(static_cast<int32_t>(n) - k, 0);
}

void TextReadLine(platform::TextFile& f, Str255& s) {
  s.len = 0;
  const std::string line = TextReadLine(f);
  s.Set(line);
}

std::string TextReadLine(platform::TextFile& f) {
  std::string s;
  TextReadLine(f, s, 255);
  return s;
}

void TextReadLine(platform::TextFile& f, std::string& s, size_t keep) {
  InStep(f);
  s.clear();
  keep = std::min<size_t>(keep, 255);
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
    // The line's bytes in the buffer, up to its end or the buffer's.
    const uint8_t* b = f.buffer.data();
    int32_t e = f.bufPos;
    while (e < f.bufEnd && !IsLineEnd(b[e])) ++e;
    if (s.size() < keep) {
      const size_t take = std::min(static_cast<size_t>(e - f.bufPos), keep - s.size());
      s.append(reinterpret_cast<const char*>(b + f.bufPos), take);
    }
    f.bufPos = e;
    if (e == f.bufEnd) continue;
    const uint8_t c = b[e];
    ++f.bufPos;
    if (f.bufPos == f.bufEnd) TextLoadAt(f, TextPos(f));
    if (f.bufPos < f.bufEnd) {
      const uint8_t next = ByteAt(f, f.bufPos);
      if ((c == kCr && next == kLf) || (c == kLf && next == kCr)) ++f.bufPos;
    }
    break;
  }
}

}  // namespace viewer
