#include "viewer/docscan.h"

#include <algorithm>
#include <cstring>

#include "platform/iores.h"

namespace viewer {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kNul = 0;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kFormFeed = 12;
constexpr char kHelpKeepMark = '\xB2';  // a help line holding it keeps its indent
constexpr size_t kHead = kStoredLineLength;

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

uint64_t Load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// HasZeroByte(): whether one of the eight bytes of w is 0 (exact).
constexpr uint64_t ZeroBytes(uint64_t w) {
  return (w - kOnes) & ~w & kHighs;
}

bool IsLineEnd(uint8_t c) {
  return c == kCr || c == kLf || c == kNul;
}

// FindLineEnd(): the index of the first CR, LF or NUL in b[i, n), or n;
// eight bytes at a time where none of them is one.
size_t FindLineEnd(const uint8_t* b, size_t i, size_t n) {
  while (i + 8 <= n) {
    const uint64_t w = Load8(b + i);
    if ((ZeroBytes(w) | ZeroBytes(w ^ (kOnes * kCr)) | ZeroBytes(w ^ (kOnes * kLf))) != 0) break;
    i += 8;
  }
  while (i < n && !IsLineEnd(b[i])) ++i;
  return i;
}

}  // namespace

void StoredLine(std::string_view line, bool helpMode, std::string& out) {
  line = line.substr(0, kStoredLineLength);
  if (line.find(static_cast<char>(kFormFeed)) != std::string_view::npos) {
    out.assign(kShownLineLength, '=');
  } else if (helpMode && line.substr(0, 4) == "    " &&
             line.find(kHelpKeepMark) == std::string_view::npos) {
    out.assign(line.substr(4));
  } else {
    out.assign(line);
  }
}

bool ContainsUpper(std::string_view line, std::string_view upper) {
  if (upper.empty()) return true;
  if (line.size() < upper.size()) return false;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  for (size_t i = 0; i + upper.size() <= line.size(); ++i) {
    size_t j = 0;
    while (j < upper.size() && up(line[i + j]) == upper[j]) ++j;
    if (j == upper.size()) return true;
  }
  return false;
}

void FoldUpper(uint8_t* bytes, size_t count) {
  // Eight bytes at a time: a byte whose high bit is clear and whose low
  // seven bits lie in 'a' .. 'z' loses 0x20.
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t w = Load8(bytes + i);
    const uint64_t low = w & ~kHighs;
    const uint64_t atLeastA = low + kOnes * (0x80 - 'a');
    const uint64_t aboveZ = low + kOnes * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~aboveZ & ~w & kHighs;
    const uint64_t folded = w - (lower >> 2);
    std::memcpy(bytes + i, &folded, sizeof folded);
  }
  for (; i < count; ++i)
    if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<uint8_t>(bytes[i] - 32);
}

ChunkScan::ChunkScan(platform::FileHandle handle, int32_t from, int chunkLines,
                     std::string_view upper, bool helpMode)
    : handle_(handle),
      chunkLines_(std::max(chunkLines, 1)),
      upper_(upper),
      pattern_(upper_.begin(), upper_.end()),
      searcher_(pattern_.begin(), pattern_.end()),
      helpMode_(helpMode),
      equalsOnly_(!upper_.empty() && upper_.size() <= kShownLineLength &&
                  upper_.find_first_not_of('=') == std::string::npos),
      buf_(kBlock),
      base_(from),
      chunkStart_(from) {
  platform::FileSeek(handle_, from);
  platform::IoCheck();
}

bool ChunkScan::Refill() {
  base_ += static_cast<int64_t>(n_);
  n_ = 0;
  i_ = 0;
  if (eof_) return false;
  const int64_t got = platform::FileRead(handle_, buf_.data(), static_cast<int64_t>(kBlock));
  platform::IoCheck();
  n_ = static_cast<size_t>(std::clamp<int64_t>(got, 0, static_cast<int64_t>(kBlock)));
  if (n_ == 0) {
    eof_ = true;
    return false;
  }
  ++blocks_;
  FoldUpper(buf_.data(), n_);
  candidate_ = NextCandidate(0);
  return true;
}

size_t ChunkScan::NextCandidate(size_t from) const {
  if (from >= n_) return n_;
  const uint8_t* b = buf_.data();
  size_t at = static_cast<size_t>(std::search(b + from, b + n_, searcher_) - b);
  if (equalsOnly_) {
    const void* ff = std::memchr(b + from, kFormFeed, at - from);
    if (ff != nullptr) at = static_cast<size_t>(static_cast<const uint8_t*>(ff) - b);
  }
  return at;
}

bool ChunkScan::Matches(std::string_view head) const {
  StoredLine(head, helpMode_, stored_);
  return ContainsUpper(stored_, upper_);
}

void ChunkScan::StartLine(size_t at) {
  if (inChunk_ == chunkLines_) {
    inChunk_ = 0;
    chunkStart_ = static_cast<int32_t>(base_ + static_cast<int64_t>(at));
  }
  lineOpen_ = true;
  carried_ = false;
  lineFrom_ = at;
}

// EndLine(): the line in hand has ended; true when it matches (and then it
// is not counted).
bool ChunkScan::EndLine(std::string_view head) {
  lineOpen_ = false;
  carried_ = false;
  if (Matches(head)) return true;
  ++lines_;
  ++inChunk_;
  return false;
}

ChunkScan::Status ChunkScan::Scan(int64_t lineLimit) {
  if (i_ >= n_ && !Refill()) {
    // The end of the file: a last line without a line end is a line too.
    if (lineOpen_ && EndLine(head_)) return Status::Hit;
    return Status::End;
  }
  const uint8_t* b = buf_.data();
  while (i_ < n_) {
    if (pairWith_ != 0) {
      if (b[i_] == pairWith_) ++i_;
      pairWith_ = 0;
      continue;
    }
    if (!lineOpen_) {
      if (b[i_] == kCtrlZ) {
        eof_ = true;
        i_ = n_;
        return Status::End;
      }
      StartLine(i_);
    }
    const size_t e = FindLineEnd(b, i_, n_);
    if (e == n_) {
      // The line goes on in the next block: keep its first bytes.
      if (!carried_) {
        head_.assign(reinterpret_cast<const char*>(b + lineFrom_),
                     std::min(n_ - lineFrom_, kHead));
        carried_ = true;
      } else if (head_.size() < kHead) {
        head_.append(reinterpret_cast<const char*>(b), std::min(n_, kHead - head_.size()));
      }
      i_ = n_;
      break;
    }
    // A line that began in an earlier block is always checked; one inside
    // the block only when the text occurs in it.
    const uint8_t end = b[e];
    if (carried_) {
      if (head_.size() < kHead)
        head_.append(reinterpret_cast<const char*>(b), std::min(e, kHead - head_.size()));
      if (EndLine(head_)) return Status::Hit;
    } else if (candidate_ < e) {
      const std::string_view head(reinterpret_cast<const char*>(b + lineFrom_),
                                  std::min(e - lineFrom_, kHead));
      if (EndLine(head)) return Status::Hit;
    } else {
      lineOpen_ = false;
      ++lines_;
      ++inChunk_;
    }
    if (candidate_ < e) candidate_ = NextCandidate(e + 1);
    pairWith_ = end == kCr ? kLf : end == kLf ? kCr : 0;
    i_ = e + 1;
    if (lines_ >= lineLimit) return Status::Paused;
  }
  return Status::Paused;
}

}  // namespace viewer
