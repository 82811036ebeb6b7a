#include "platform/transcript.h"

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

std::string Transcript::Capture(const Frame& frame) {
  if (frame.width != width_ || rows_.size() != static_cast<size_t>(frame.height)) {
    width_ = frame.width;
    rows_.assign(frame.height > 0 ? static_cast<size_t>(frame.height) : 0, std::string());
  }
  std::string out;
  for (int r = 0; r < frame.height; ++r) {
    std::string text = RowText(frame.cells + static_cast<size_t>(r) * frame.width, frame.width);
    if (text == rows_[r]) continue;
    out += text;
    out += '\n';
    rows_[r] = std::move(text);
  }
  return out;
}

}  // namespace platform
