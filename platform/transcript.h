// The plain-text transcript written instead of drawing when standard output
// is not a terminal. It reads as a log: at each wait for a key, the rows
// that any refresh changed since the previous wait, in the order in which
// they were changed, one line per row. Pure: it turns frames into text; the
// device writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform {

// RowText(): the text of `width` cells in UTF-8 (code page 437 glyphs),
// trailing blanks removed.
std::string RowText(const Cell* cells, int width);

class Transcript {
 public:
  // Note(): sees one refresh. A row whose text differs from its text at the
  // previous refresh is marked as changed; attributes do not count.
  void Note(const Frame& frame);

  // Capture(): the lines to write for a wait on this frame (which counts as
  // a refresh too): every row whose text any refresh changed since the
  // previous Capture, with the text it has now, each ending in "\n" (a row
  // that ends as it was at the previous wait is written again: something
  // drew it). Rows come in the order of their first change of text since
  // the previous wait, rows of one refresh top to bottom; a change that
  // leaves a row without text places it anew, and what is drawn on it next
  // keeps that place, while a saved screen put back places a row only
  // until its next change of text. So a box drawn after a status line
  // follows it (its fill places its rows, top to bottom), although the box
  // closed before the status line was written emptied the same rows first.
  std::string Capture(const Frame& frame);

 private:
  // How a row got its place in the order since the previous wait.
  enum class Place : uint8_t { None, Blank, Restored, Fixed };
  struct Row {
    std::vector<Cell> cells;
    std::string text;
    bool marked = false;  // its text changed since the previous wait
    Place place = Place::None;
    uint64_t order = 0;  // the refresh that placed it
  };
  int width_ = -1;
  uint64_t refreshes_ = 0;
  std::vector<Row> rows_;
};

// TranscriptIncompleteLine(): the line written to standard error at the end
// of a run whose transcript could not be written in full, `why` being the
// system's text of the failure.
std::string TranscriptIncompleteLine(std::string_view why);

}  // namespace platform
