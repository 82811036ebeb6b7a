#include "platform/term/transcript.h"

#include <algorithm>

#include "base/cp437.h"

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

namespace {

bool IsBlank(Cell c) {
  return kCp437ToUnicode[CellChar(c)] == U' ';
}

// Clears(): whether the refresh from `was` to `now` clears the row: blanks
// drawn over some of its glyphs and nothing else drawn, or (a saved screen
// put back, `full`) any glyph changed.
bool Clears(const Cell* was, const Cell* now, int width, bool full) {
  bool blanked = false;
  for (int c = 0; c < width; ++c) {
    if (kCp437ToUnicode[CellChar(was[c])] == kCp437ToUnicode[CellChar(now[c])]) continue;
    if (full || !IsBlank(now[c])) return full;
    blanked = true;
  }
  return blanked;
}

}  // namespace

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
  // A refresh that clears a row drawn on in this moment (a box's fill over
  // it, a saved screen put back) starts a new moment: the screen as it
  // stood before it is what the operator saw until the program drew again.
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (rows_[r].place == Place::Drawn &&
        Clears(rows_[r].cells.data(), frame.cells + r * w, width_, frame.full)) {
      EndMoment(false);
      break;
    }
  }
  for (size_t r = 0; r < rows_.size(); ++r) {
    Row& row = rows_[r];
    const Cell* now = frame.cells + r * w;
    if (std::equal(now, now + w, row.cells.begin())) continue;
    // What the change did: drew glyphs; gave glyphs new colours (a
    // highlight, a shadow); or only cleared (blanks over glyphs, or blank
    // cells in new colours: a fill).
    bool drewGlyph = false, recoloured = false;
    for (size_t c = 0; c < w; ++c) {
      const char32_t was = kCp437ToUnicode[CellChar(row.cells[c])];
      const char32_t is = kCp437ToUnicode[CellChar(now[c])];
      if (is == U' ') continue;
      if (is != was)
        drewGlyph = true;
      else if (now[c] != row.cells[c])
        recoloured = true;
    }
    const bool cleared = !drewGlyph && !recoloured;
    row.cells.assign(now, now + w);
    // Where the row goes. A saved screen put back (a full refresh) shows
    // what was drawn before: it places the row anew. A change that clears
    // it places it anew until something is drawn on it, and what is drawn
    // keeps that place: a box is placed by its fill, top to bottom. Drawing
    // on a row that has no place places it; new colours alone place nothing.
    if (frame.full) {
      row.place = Place::Restored;
      row.order = refreshes_;
    } else if (drewGlyph && row.place != Place::Drawn) {
      if (row.place != Place::Cleared) row.order = refreshes_;
      row.place = Place::Drawn;
    } else if (cleared && row.place != Place::Drawn) {
      row.place = Place::Cleared;
      row.order = refreshes_;
    }
    std::string text = RowText(now, width_);
    if (text == row.text) continue;  // only the colours changed
    row.text = std::move(text);
    row.marked = true;
  }
}

void Transcript::EndMoment(bool all) {
  std::vector<size_t> shown;
  for (size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    // A row the moment only cleared shows nothing yet: it goes on into the
    // next moment with its place, and shows what is drawn on it there.
    if (row.marked && (all || row.place != Place::Cleared)) shown.push_back(r);
  }
  std::stable_sort(shown.begin(), shown.end(),
                   [this](size_t a, size_t b) { return rows_[a].order < rows_[b].order; });
  for (size_t r : shown) {
    moments_ += rows_[r].text;
    moments_ += '\n';
    rows_[r].marked = false;
    rows_[r].place = Place::None;
  }
  if (all)
    for (Row& row : rows_) row.place = Place::None;
}

std::string Transcript::Capture(const Frame& frame) {
  Note(frame);
  EndMoment(true);
  std::string out;
  out.swap(moments_);
  return out;
}

std::string TranscriptIncompleteLine(std::string_view why) {
  return "tolupd: the transcript on standard output is incomplete: " + std::string(why) + "\n";
}

}  // namespace platform
