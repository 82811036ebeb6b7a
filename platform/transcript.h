// The plain-text transcript written instead of drawing when standard output
// is not a terminal: at each wait for a key, the text of every screen row
// that changed since the previous wait, one line per row. Pure: it turns
// frames into text; the device writes it.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace platform {

// RowText(): the text of `width` cells in UTF-8 (code page 437 glyphs),
// trailing blanks removed.
std::string RowText(const Cell* cells, int width);

class Transcript {
 public:
  // Capture(): the lines to write for a wait on this frame: every row whose
  // text differs from its text at the previous Capture (at the first one,
  // from a blank row), top to bottom, each ending in "\n". Attributes do not
  // count: a row that only changed colour is not repeated.
  std::string Capture(const Frame& frame);

 private:
  int width_ = -1;
  std::vector<std::string> rows_;
};

}  // namespace platform
