#include "viewer/docscan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/checked_io.h"
#include "platform/io_result.h"
#include "viewer/textchars.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOLUPD_SCAN_SSE2 1
#endif

namespace viewer {

using namespace text;

namespace {

constexpr char kHelpKeepMark = '\xB2';  // a help line holding it keeps its indent
constexpr size_t kHead = kStoredLineLength;
constexpr size_t kGroup = 64;  // bytes looked at together, one bit each

bool IsLineEnd(uint8_t c) {
  return c == kCr || c == kLf || c == kNul;
}

// The masks of a group of `len` bytes (at most 64) at p: bit j stands for
// p[j]. The full groups go sixteen bytes at a time where the processor
// allows; the rest, and other processors, a byte at a time.
uint64_t LineEndMask(const uint8_t* p, size_t len) {
#ifdef TOLUPD_SCAN_SSE2
  if (len == kGroup) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
    const __m128i nul = _mm_setzero_si128();
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i e = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                     _mm_cmpeq_epi8(v, nul));
      m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(e))) << (16 * k);
    }
    return m;
  }
#endif
  uint64_t m = 0;
  for (size_t j = 0; j < len; ++j)
    if (IsLineEnd(p[j])) m |= uint64_t{1} << j;
  return m;
}

// Bit j: p[j] is `first` and p[j + lastAt] is `last`, for the j whose
// p[j + lastAt] lies before `end`.
uint64_t StartMask(const uint8_t* p, size_t len, const uint8_t* end, uint8_t first, uint8_t last,
                   size_t lastAt) {
#ifdef TOLUPD_SCAN_SSE2
  if (len == kGroup && p + kGroup + lastAt <= end) {
    const __m128i f = _mm_set1_epi8(static_cast<char>(first));
    const __m128i l = _mm_set1_epi8(static_cast<char>(last));
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + lastAt));
      const __m128i e = _mm_and_si128(_mm_cmpeq_epi8(a, f), _mm_cmpeq_epi8(b, l));
      m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(e))) << (16 * k);
    }
    return m;
  }
#endif
  uint64_t m = 0;
  for (size_t j = 0; j < len && p + j + lastAt < end; ++j)
    if (p[j] == first && p[j + lastAt] == last) m |= uint64_t{1} << j;
  return m;
}

uint64_t ByteMask(const uint8_t* p, size_t len, uint8_t c) {
  uint64_t m = 0;
  for (size_t j = 0; j < len; ++j)
    if (p[j] == c) m |= uint64_t{1} << j;
  return m;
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
  size_t i = 0;
#ifdef TOLUPD_SCAN_SSE2
  // Sixteen bytes at a time; bytes from 128 up are negative here and so
  // never in 'a' .. 'z'.
  const __m128i belowA = _mm_set1_epi8('a' - 1);
  const __m128i aboveZ = _mm_set1_epi8('z' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; i + 16 <= count; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(bytes + i);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, belowA), _mm_cmplt_epi8(v, aboveZ));
    _mm_storeu_si128(at, _mm_sub_epi8(v, _mm_and_si128(lower, caseBit)));
  }
#endif
  for (; i < count; ++i)
    if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<uint8_t>(bytes[i] - 32);
}

ChunkScan::ChunkScan(platform::FileHandle handle, int32_t from, int chunkLines,
                     std::string_view upper, bool helpMode)
    : handle_(handle),
      chunkLines_(std::max(chunkLines, 1)),
      upper_(upper),
      helpMode_(helpMode),
      candidates_(!upper_.empty() &&
                  upper_.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos),
      first_(upper_.empty() ? 0 : static_cast<uint8_t>(upper_.front())),
      last_(upper_.empty() ? 0 : static_cast<uint8_t>(upper_.back())),
      lastAt_(upper_.empty() ? 0 : upper_.size() - 1),
      equalsOnly_(!upper_.empty() && upper_.size() <= kShownLineLength &&
                  upper_.find_first_not_of('=') == std::string::npos),
      buf_(kBlock),
      base_(from),
      lineStart_(from),
      chunkStart_(from) {
  platform::checked::FileSeek(handle_, from);
}

bool ChunkScan::Refill() {
  if (n_ > 0) prevLineEnd_ = IsLineEnd(buf_[n_ - 1]);
  base_ += static_cast<int64_t>(n_);
  n_ = 0;
  i_ = 0;
  if (eof_) return false;
  const int64_t got =
      platform::checked::FileRead(handle_, buf_.data(), static_cast<int64_t>(kBlock));
  n_ = static_cast<size_t>(std::clamp<int64_t>(got, 0, static_cast<int64_t>(kBlock)));
  if (n_ == 0) {
    eof_ = true;
    return false;
  }
  ++blocks_;
  uint8_t* b = buf_.data();
  // A Ctrl-Z that begins a line ends the document: the block ends there.
  for (size_t z = 0; z < n_;) {
    const void* at = std::memchr(b + z, kCtrlZ, n_ - z);
    if (at == nullptr) break;
    z = static_cast<size_t>(static_cast<const uint8_t*>(at) - b);
    if (z == 0 ? prevLineEnd_ : IsLineEnd(b[z - 1])) {
      n_ = z;
      eof_ = true;
      break;
    }
    ++z;
  }
  FoldUpper(b, n_);
  if (pairWith_ != 0 && n_ > 0) {
    // The line end at the end of the last block, completed by this one.
    const bool pair = b[0] == pairWith_;
    pairWith_ = 0;
    if (pair) skip_ = base_;
    BeginLine(base_ + (pair ? 1 : 0));
  }
  return true;
}

bool ChunkScan::Matches(std::string_view head) const {
  StoredLine(head, helpMode_, stored_);
  return ContainsUpper(stored_, upper_);
}

void ChunkScan::BeginLine(int64_t pos) {
  if (inChunk_ == chunkLines_) {
    inChunk_ = 0;
    chunkStart_ = static_cast<int32_t>(pos);
  }
  lineStart_ = pos;
  candidateSeen_ = false;
  carried_ = false;
}

// LineEnds(): the line in hand ends at b[at]. True when the scan stops
// there: on a match (Hit) or at the line limit (Paused).
bool ChunkScan::LineEnds(size_t at, int64_t lineLimit, Status& status) {
  const uint8_t* b = buf_.data();
  // A line begun in an earlier block is always checked; one inside the
  // block only when the text may start in it.
  if (carried_) {
    if (head_.size() < kHead)
      head_.append(reinterpret_cast<const char*>(b), std::min(at, kHead - head_.size()));
    if (Matches(head_)) {
      status = Status::Hit;
      return true;
    }
  } else if (candidateSeen_) {
    const auto from = static_cast<size_t>(lineStart_ - base_);
    const std::string_view head(reinterpret_cast<const char*>(b + from),
                                std::min(at - from, kHead));
    if (Matches(head)) {
      status = Status::Hit;
      return true;
    }
  }
  ++lines_;
  ++inChunk_;
  // CR LF and LF CR are one line end; a pair split by the block's end is
  // completed by the next block.
  const uint8_t c = b[at];
  const uint8_t partner = c == kCr ? kLf : c == kLf ? kCr : 0;
  size_t next = at + 1;
  if (partner != 0 && next == n_) {
    pairWith_ = partner;
    carried_ = false;
    candidateSeen_ = false;
    lineStart_ = base_ + static_cast<int64_t>(next);
  } else {
    if (partner != 0 && b[next] == partner) skip_ = base_ + static_cast<int64_t>(next++);
    BeginLine(base_ + static_cast<int64_t>(next));
  }
  if (lines_ >= lineLimit) {
    i_ = next;
    status = Status::Paused;
    return true;
  }
  return false;
}

ChunkScan::Status ChunkScan::Scan(int64_t lineLimit) {
  if (i_ >= n_ && !Refill()) {
    // The end of the document: a last line without a line end is a line.
    if (pairWith_ == 0 && lineStart_ < base_ && carried_) {
      if (Matches(head_)) return Status::Hit;
      ++lines_;
      ++inChunk_;
      carried_ = false;
    }
    return Status::End;
  }
  const uint8_t* b = buf_.data();
  const uint8_t* end = b + n_;
  Status status = Status::Paused;
  while (i_ < n_) {
    const size_t len = std::min(kGroup, n_ - i_);
    const uint8_t* p = b + i_;
    uint64_t ends = LineEndMask(p, len);
    uint64_t starts = 0;
    if (candidates_) {
      starts = StartMask(p, len, end, first_, last_, lastAt_);
      if (equalsOnly_) starts |= ByteMask(p, len, kFormFeed);
    }
    const size_t groupAt = i_;
    i_ += len;
    for (uint64_t bits = ends | starts; bits != 0; bits &= bits - 1) {
      const auto j = static_cast<size_t>(std::countr_zero(bits));
      const size_t at = groupAt + j;
      if ((ends >> j & 1) == 0) {
        candidateSeen_ = true;
        continue;
      }
      if (base_ + static_cast<int64_t>(at) == skip_) continue;
      if (LineEnds(at, lineLimit, status)) return status;
    }
  }
  // The line that goes on in the next block keeps its first bytes.
  const int64_t blockEnd = base_ + static_cast<int64_t>(n_);
  if (pairWith_ == 0 && lineStart_ < blockEnd) {
    if (!carried_) {
      const auto from = static_cast<size_t>(lineStart_ - base_);
      head_.assign(reinterpret_cast<const char*>(b + from), std::min(n_ - from, kHead));
      carried_ = true;
    } else if (head_.size() < kHead) {
      head_.append(reinterpret_cast<const char*>(b), std::min(n_, kHead - head_.size()));
    }
  }
  return Status::Paused;
}

}  // namespace viewer
