// The viewer's search through the chunks after the current one. It reads
// the document in large blocks straight from its handle, folds each block
// to upper case once, looks for the search text inside the block, and only
// follows line ends and chunk starts, so that no line is built as a string
// unless it may hold a match. A line counts as a match exactly when the
// viewer's stored form of it (see StoredLine) holds the text, so the result
// is the one reading chunk after chunk would give.
#pragma once

#include <cstdint>
#include <functional>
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
  size_t NextCandidate(size_t from) const;
  bool Matches(std::string_view head) const;
  void StartLine(size_t at);
  bool EndLine(std::string_view head);

  const platform::FileHandle handle_;
  const int chunkLines_;
  const std::string upper_;
  const std::vector<uint8_t> pattern_;  // upper_ as bytes, for the searcher
  const std::boyer_moore_horspool_searcher<std::vector<uint8_t>::const_iterator> searcher_;
  const bool helpMode_;
  const bool equalsOnly_;  // the text is all "=": a form-feed line holds it
  std::vector<uint8_t> buf_;
  size_t n_ = 0, i_ = 0;  // valid bytes, next byte
  int64_t base_;          // file position of buf_[0]
  size_t candidate_ = 0;  // next possible match start in the block (n_: none)
  bool eof_ = false;
  // The line being walked: begun (lineOpen_), begun in an earlier block
  // (carried_, with its first bytes in head_), where it began in the block.
  bool lineOpen_ = false;
  bool carried_ = false;
  size_t lineFrom_ = 0;
  std::string head_;
  uint8_t pairWith_ = 0;  // the byte that completes the last line end, when next
  int64_t lines_ = 0;
  int inChunk_ = 0;
  int32_t chunkStart_;
  int64_t blocks_ = 0;
  mutable std::string stored_;
};

}  // namespace viewer
