#include "platform/transcript.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {

std::string RowText(const Cell* cells, int width) {
  std::string s;
  size_t keep = 0;  // length up to the last non-blank glyph
  for (int c = 0; c < width; ++c) {
    const char32_t cp = kCp437ToUnicode[CellChar(cells[c])];
    AppendUtf8(s, cp);
    if (cp != U' ') keep = s.size();
  }
  s.resize(keep);
  return s;
}

void Transcript::Note(const Frame& frame) {
  if (frame.cells == nullptr || frame.width <= 0 || frame.height <= 0) return;
  if (frame.width != width_ || rows_.size() != static_cast<size_t>(frame.height)) {
    // A new size: every row starts from a blank row.
    width_ = frame.width;
    rows_.assign(static_cast<size_t>(frame.height), Row{});
    for (Row& r : rows_) r.cells.assign(static_cast<size_t>(width_), MakeCell(' ', 0x07));
  }
  ++refreshes_;
  const auto w = static_cast<size_t>(width_);
  for (size_t r = 0; r < rows_.size(); ++r) {
    Row& row = rows_[r];
    const Cell* now = frame.cells + r * w;
    if (std::equal(now, now + w, row.cells.begin())) continue;
    row.cells.assign(now, now + w);
    // Where the row goes: by its first change of text since the previous
    // wait. A change that leaves it without text (a box closed, a box's
    // blank fill, a shadow) places it anew, and the text drawn next keeps
    // that place: a box is placed by its fill, top to bottom. A saved
    // screen put back (a full refresh) places it only until its next
    // change of text, which places it again.
    std::string text = RowText(now, width_);
    const bool textChanged = text != row.text;
    if (text.empty()) {
      row.place = Place::Blank;
      row.order = refreshes_;
    } else if (frame.full) {
      row.place = Place::Restored;
      row.order = refreshes_;
    } else if (textChanged && row.place != Place::Fixed) {
      if (row.place != Place::Blank) row.order = refreshes_;
      row.place = Place::Fixed;
    }
    if (!textChanged) continue;  // only the colours changed
    row.text = std::move(text);
    row.marked = true;
  }
}

std::string Transcript::Capture(const Frame& frame) {
  Note(frame);
  std::vector<size_t> marked;
  for (size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r].marked) marked.push_back(r);
  std::stable_sort(marked.begin(), marked.end(),
                   [this](size_t a, size_t b) { return rows_[a].order < rows_[b].order; });
  std::string out;
  for (size_t r : marked) {
    out += rows_[r].text;
    out += '\n';
  }
  for (Row& row : rows_) {
    row.marked = false;
    row.place = Place::None;
  }
  return out;
}

std::string TranscriptIncompleteLine(std::string_view why) {
  return "tolupd: the transcript on standard output is incomplete: " + std::string(why) + "\n";
}

}  // namespace platform
