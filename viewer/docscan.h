// The viewer's search through the chunks after the current one. It reads
// the document in large blocks straight from its handle, folds each block
// to upper case once, looks for the search text inside the block, and only
// follows line ends and chunk starts, so that no line is built as a string
// unless it may hold a match. A line counts as a match exactly when the
// viewer's stored form of it (see StoredLine) holds the text, so the result
// is the one reading chunk after chunk would give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace viewer {

// Characters kept of each line of a chunk; 78 of them are shown.
inline constexpr int kStoredLineLength = 80;
inline constexpr int kShownLineLength = 78;

// StoredLine(): the form in which the viewer keeps a line: `line` cut to
// kStoredLineLength characters; a line holding a form feed becomes 78 "="
// characters; otherwise, in helpMode, a line that begins with four spaces
// and holds no byte 178 loses those spaces. `out` is overwritten (its
// storage is reused).
void StoredLine(std::string_view line, bool helpMode, std::string& out);

// ContainsUpper(): whether `line`, with a to z in upper case, holds
// `upper` (a text already in upper case).
bool ContainsUpper(std::string_view line, std::string_view upper);

// FoldUpper(): a to z in upper case in place; other bytes stay.
void FoldUpper(uint8_t* bytes, size_t count);

// ChunkScan: the walk from byte `from` of a document through chunks of
// `chunkLines` lines, looking for the first line whose stored form, in
// upper case, holds `upper` (not empty). Lines end as TextReadLine ends
// them (CR, LF, NUL; CR LF and LF CR one line end); a Ctrl-Z that begins a
// line ends the document, as the end-of-file test does. The scan moves the
// handle's file pointer: the caller loads the document again afterwards.
// Read failures raise platform::IoFailure.
class ChunkScan {
 public:
  enum class Status { Hit, End, Paused };
  // Bytes read from the document at a time.
  static constexpr size_t kBlock = 128 * 1024;

  ChunkScan(platform::FileHandle handle, int32_t from, int chunkLines, std::string_view upper,
            bool helpMode);

  // Scan(): goes on until a match (Hit), the end of the document (End), or
  // Paused: `lineLimit` lines have been passed in all, or the block in hand
  // is used up (so the caller can look at the clock between blocks).
  Status Scan(int64_t lineLimit);

  // Lines passed so far (a matching line is not counted).
  int64_t Lines() const { return lines_; }
  // After a Hit: the start of the chunk holding the matching line and the
  // line's number in that chunk, from 1.
  int32_t HitChunkStart() const { return chunkStart_; }
  int HitIndex() const { return inChunk_ + 1; }
  // Blocks read so far.
  int64_t Blocks() const { return blocks_; }

 private:
  bool Refill();
  bool Matches(std::string_view head) const;
  void BeginLine(int64_t pos);
  bool LineEnds(size_t at, int64_t lineLimit, Status& status);

  const platform::FileHandle handle_;
  const int chunkLines_;
  const std::string upper_;
  const bool helpMode_;
  // Which bytes may start the text in a block: its first byte there and its
  // last byte where it would end; none when the text holds a line end
  // (no stored line does).
  const bool candidates_;
  const uint8_t first_, last_;
  const size_t lastAt_;
  const bool equalsOnly_;  // the text is all "=": a form-feed line holds it
  std::vector<uint8_t> buf_;
  size_t n_ = 0, i_ = 0;     // valid bytes, next byte to look at
  int64_t base_;             // file position of buf_[0]
  bool eof_ = false;         // nothing after this block
  bool prevLineEnd_ = true;  // the byte before the block is a line end (or the start)
  // The line being walked: where it begins, whether a possible match start
  // was seen in it, and, for a line begun in an earlier block, its first
  // bytes.
  int64_t lineStart_;
  bool candidateSeen_ = false;
  bool carried_ = false;
  std::string head_;
  int64_t skip_ = -1;     // the second byte of a CR LF or LF CR pair, taken already
  uint8_t pairWith_ = 0;  // a line end at the block's end waits for this byte
  int64_t lines_ = 0;
  int inChunk_ = 0;
  int32_t chunkStart_;
  int64_t blocks_ = 0;
  mutable std::string stored_;
};

}  // namespace viewer
