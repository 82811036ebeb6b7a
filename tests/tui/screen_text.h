// Helpers for golden-screen tests of the toolkit: screen rows (or rows of a
// snapshot taken while a dialog waited) as UTF-8 text, and attributes as
// letters through a legend, so a test can compare with literal pictures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "platform/console.h"

namespace tuitest {

using Snapshot = std::vector<platform::Cell>;

inline Snapshot TakeSnapshot() {
  const auto& con = platform::TheConsole();
  return Snapshot(con.Cells(), con.Cells() + con.CellCount());
}

inline platform::Cell CellOf(const Snapshot& s, int col, int row) {
  const int w = platform::TheConsole().Width();
  return s.at(static_cast<size_t>(row - 1) * w + (col - 1));
}

// Characters of columns c1..c2 of `row`, in UTF-8.
inline std::string Text(const Snapshot& s, int row, int c1, int c2) {
  std::string out;
  for (int c = c1; c <= c2; ++c)
    platform::AppendUtf8(out, platform::kCp437ToUnicode[platform::CellChar(CellOf(s, c, row))]);
  return out;
}

// Attributes of columns c1..c2 of `row`, each as its legend letter ('?' for
// an attribute missing from the legend).
inline std::string Attrs(const Snapshot& s, int row, int c1, int c2,
                         const std::map<uint8_t, char>& legend) {
  std::string out;
  for (int c = c1; c <= c2; ++c) {
    auto it = legend.find(platform::CellAttr(CellOf(s, c, row)));
    out += it == legend.end() ? '?' : it->second;
  }
  return out;
}

inline std::string Text(int row, int c1, int c2) {
  return Text(TakeSnapshot(), row, c1, c2);
}
inline std::string Attrs(int row, int c1, int c2, const std::map<uint8_t, char>& legend) {
  return Attrs(TakeSnapshot(), row, c1, c2, legend);
}

inline uint8_t CharAt(int col, int row) {
  return platform::CellChar(platform::TheConsole().At(col, row));
}
inline uint8_t AttrAt(int col, int row) {
  return platform::CellAttr(platform::TheConsole().At(col, row));
}

// Repeats a UTF-8 glyph n times.
inline std::string Rep(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

}  // namespace tuitest
