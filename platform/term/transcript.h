// The plain-text transcript written instead of drawing when standard output
// is not a terminal. It reads as a log: at each wait for a key, what the
// screen showed since the previous wait, moment by moment, one line per
// row. Pure: it turns frames into text; the device writes it.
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
  // a refresh too): what the screen showed since the previous Capture, as a
  // series of moments. A moment ends where the program clears a row it drew
  // on since the moment began (blanks over its glyphs, as a box's fill, or a
  // saved screen put back over it): what stood on the screen until then is
  // what the operator saw meanwhile (the status line while a file converts,
  // with the menu drawn inactive), and the drawing goes on in the next
  // moment; the wait ends the last one. Each moment gives every row whose
  // text changed in it, with the text it had at the moment's end, each
  // ending in "\n" (a row that ends as it was is written again: something
  // drew it). Rows come in the order in which they were placed, rows of one
  // refresh top to bottom: a row is placed by the first change that draws
  // on it, unless a change that only cleared it (blanks over its glyphs, or
  // blank cells in new colours: a fill, a box closed) placed it before; such
  // a change places it anew each time, as does a saved screen put back,
  // until something is drawn on it. New colours on glyphs alone (a
  // highlight, a shadow) place nothing. A row only cleared in a moment shows
  // in the next one with what is drawn there. So a box drawn after a status
  // line follows it, top to bottom (its fill places its rows), although the
  // box closed before the status line was written emptied the same rows
  // first.
  std::string Capture(const Frame& frame);

 private:
  // How a row got its place in the order of the moment.
  // None: not placed in this moment; Cleared: by a change that only
  // cleared it; Restored: by a saved screen put back; Drawn: by drawing.
  enum class Place : uint8_t { None, Cleared, Restored, Drawn };
  struct Row {
    std::vector<Cell> cells;
    std::string text;
    bool marked = false;  // its text changed in the current moment
    Place place = Place::None;
    uint64_t order = 0;  // the refresh that placed it
  };
  // EndMoment(): appends the rows of the moment that ends to `moments_`;
  // `all` at a wait, else rows only cleared go on into the next moment.
  void EndMoment(bool all);

  int width_ = -1;
  uint64_t refreshes_ = 0;
  std::vector<Row> rows_;
  std::string moments_;  // the moments ended since the previous wait
};

// TranscriptIncompleteLine(): the line written to standard error at the end
// of a run whose transcript could not be written in full, `why` being the
// system's text of the failure.
std::string TranscriptIncompleteLine(std::string_view why);

}  // namespace platform
