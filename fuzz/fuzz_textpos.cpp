// Fuzz target: text-file positioning (TextReadLine, TextBackLines,
// TextLoadAt, TextSeekEnd, TextEof) on any file contents and buffer size.
//
// The file is opened twice: with a fuzzed small buffer and with a buffer
// larger than the file. Invariant after every operation, on both:
//   - the buffer fields are in step (0 <= bufPos <= bufEnd <= bufCap) and
//     the buffer holds exactly the file's bytes R - bufEnd .. R - 1;
//   - TextReadLine gives the line of a whole-file model (ends at CR, LF or
//     NUL, CR LF and LF CR one end, at most 255 characters kept) and leaves
//     the position where the model puts it; TextEof agrees with the model;
//   - TextBackLines moves both files to the same place with the same count
//     (the block size never changes a result), 0 <= moved <= n, just behind
//     a line-end byte or at the start of the file; from a line start, a
//     place inside a line, the end or a place that stands for a line start,
//     the place reached stands for the start n lines back (or the first
//     line), moved telling how many were passed. A place stands for a line
//     start of the whole-file model (where reading forward from the start
//     puts a line) when it is that start, or the line-end byte just before
//     it with the same lines read forward from both: going back pairs a
//     run of alternating CR and LF bytes from its right end.
// Input: buffer size byte, 16-bit file length, the file, then operations.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/textfile.h"
#include "viewer/textpos.h"

namespace {

const std::string& FilePath() {
  static const std::string path = fuzz::ScratchPath("textpos.txt");
  return path;
}

void CheckInStep(platform::TextFile& f, std::string_view file) {
  FUZZ_CHECK(f.bufPos >= 0 && f.bufPos <= f.bufEnd && f.bufEnd <= f.bufCap);
  FUZZ_CHECK(static_cast<size_t>(f.bufCap) <= f.buffer.size());
  const int32_t raw = viewer::TextRawPos(f);
  FUZZ_CHECK(raw >= f.bufEnd && static_cast<size_t>(raw) <= file.size());
  const std::string_view held(reinterpret_cast<const char*>(f.buffer.data()),
                              static_cast<size_t>(f.bufEnd));
  FUZZ_CHECK(held == file.substr(static_cast<size_t>(raw - f.bufEnd), held.size()));
}

// ModelReadLine(): the line at p of the whole file; p moves behind it.
std::string ModelReadLine(std::string_view file, size_t& p) {
  std::string s;
  while (p < file.size()) {
    const char c = file[p++];
    if (c == '\r' || c == '\n' || c == '\0') {
      if (p < file.size() && ((c == '\r' && file[p] == '\n') || (c == '\n' && file[p] == '\r')))
        ++p;
      break;
    }
    if (s.size() < 255) s += c;
  }
  return s;
}

// LineStarts(): where reading forward from the start puts each line, the
// end of the file included (the start of a line after the last one). A
// Ctrl-Z that is the file's last byte and would start a line is not a line
// of its own: its position stands for the end.
std::vector<size_t> LineStarts(std::string_view file) {
  std::vector<size_t> starts = {0};
  for (size_t p = 0; p < file.size();) {
    ModelReadLine(file, p);
    starts.push_back(p);
  }
  if (file.size() >= 1 && file.back() == 26 && starts.size() >= 2 &&
      starts[starts.size() - 2] == file.size() - 1)
    starts.pop_back();
  return starts;
}

// LinesFrom(): every line read forward from p to the end of the file.
std::vector<std::string> LinesFrom(std::string_view file, size_t p) {
  std::vector<std::string> lines;
  while (p < file.size()) lines.push_back(ModelReadLine(file, p));
  return lines;
}

bool IsLineEndByte(char c) {
  return c == '\r' || c == '\n' || c == '\0';
}

// StandsFor(): place q stands for the line start s.
bool StandsFor(std::string_view file, size_t q, size_t s) {
  if (q == s) return true;
  return q + 1 == s && IsLineEndByte(file[q]) && LinesFrom(file, q) == LinesFrom(file, s);
}

// ModelBackLines(): from `p`, n lines back by the whole-file model, into
// the line start `to`; false for a place inside a line end that stands for
// no line start.
bool ModelBackLines(std::string_view file, size_t p, uint16_t n, size_t& to, int32_t& moved) {
  const std::vector<size_t> starts = LineStarts(file);
  if (p == file.size()) p = starts.back();
  // A place one byte before a line start may stand for it.
  if (std::binary_search(starts.begin(), starts.end(), p + 1) && StandsFor(file, p, p + 1)) ++p;
  // A place inside a line goes as the start of that line.
  const auto it = std::upper_bound(starts.begin(), starts.end(), p);
  const auto i = static_cast<size_t>(it - starts.begin()) - 1;
  // Between the two bytes of a CR LF or LF CR pair a place is both inside a
  // line end and the start of the line reading forward from there would
  // see; the viewer never stands there, and no answer is the model's.
  size_t textEnd = starts[i];
  while (textEnd < file.size() && file[textEnd] != '\r' && file[textEnd] != '\n' &&
         file[textEnd] != '\0')
    ++textEnd;
  if (p > textEnd && p != starts.back()) return false;
  const size_t j = i >= n ? i - n : 0;
  to = starts[j];
  moved = static_cast<int32_t>(i - j);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int32_t smallBuf = 1 + in.Byte() % 80;
  const std::string file(in.Bytes(in.U16() % 3000));
  fuzz::WriteFile(FilePath(), file);

  platform::TextFile small, big;
  platform::TextSetBuffer(small, smallBuf);
  platform::TextSetBuffer(big, static_cast<int32_t>(file.size()) + 1);
  platform::TextReset(small, FilePath());
  platform::TextReset(big, FilePath());
  FUZZ_CHECK(platform::IoResult() == 0);

  size_t model = 0;  // the next unread byte
  std::vector<int32_t> saved = {0};
  for (int ops = 0; ops < 64 && !in.Empty(); ++ops) {
    const uint8_t op = in.Byte();
    switch (op % 5) {
      case 0: {  // read a line
        const std::string a = viewer::TextReadLine(small);
        const std::string b = viewer::TextReadLine(big);
        FUZZ_CHECK(a == b);
        FUZZ_CHECK(a == ModelReadLine(file, model));
        break;
      }
      case 1: {  // move back
        const uint16_t n = static_cast<uint16_t>((op >> 3) % 8);
        int32_t movedA = -1, movedB = -1;
        viewer::TextBackLines(small, n, movedA);
        viewer::TextBackLines(big, n, movedB);
        FUZZ_CHECK(movedA == movedB);
        FUZZ_CHECK(movedA >= 0 && movedA <= n);
        FUZZ_CHECK(viewer::TextPos(small) == viewer::TextPos(big));
        const int32_t p = viewer::TextPos(small);
        FUZZ_CHECK(p >= 0 && static_cast<size_t>(p) <= file.size());
        if (n > 0) FUZZ_CHECK(p == 0 || IsLineEndByte(file[static_cast<size_t>(p) - 1]));
        size_t to = 0;
        int32_t moved = 0;
        if (n > 0 && ModelBackLines(file, model, n, to, moved)) {
          if (!StandsFor(file, static_cast<size_t>(p), to) || moved != movedA) {
            std::fprintf(stderr, "back %u lines from %zu: at %d, moved %d; model %zu, %d\n", n,
                         model, p, movedA, to, moved);
            FUZZ_CHECK(!"moving back follows the whole-file model");
          }
        }
        model = static_cast<size_t>(p);
        break;
      }
      case 2:  // to the end
        viewer::TextSeekEnd(small);
        viewer::TextSeekEnd(big);
        model = file.size();
        break;
      case 3: {  // back to a saved place, or to any place
        const uint16_t pick = in.U16();
        const int32_t p = (op & 0x80) ? saved[pick % saved.size()]
                                      : static_cast<int32_t>(pick % (file.size() + 1));
        viewer::TextLoadAt(small, p);
        viewer::TextLoadAt(big, p);
        model = static_cast<size_t>(p);
        break;
      }
      case 4: {  // the end-of-file test
        const bool a = platform::TextEof(small);
        const bool b = platform::TextEof(big);
        FUZZ_CHECK(platform::IoResult() == 0);
        FUZZ_CHECK(a == b);
        FUZZ_CHECK(a == (model >= file.size() || file[model] == 26));
        break;
      }
    }
    CheckInStep(small, file);
    CheckInStep(big, file);
    if (viewer::TextPos(small) != static_cast<int32_t>(model) ||
        viewer::TextPos(big) != static_cast<int32_t>(model)) {
      std::fprintf(stderr, "after operation %d: positions %d and %d, model %zu\n", op % 5,
                   viewer::TextPos(small), viewer::TextPos(big), model);
      FUZZ_CHECK(!"the read position follows the model");
    }
    if (saved.size() < 16) saved.push_back(viewer::TextPos(small));
  }
  platform::TextClose(small);
  platform::TextClose(big);
  FUZZ_CHECK(platform::IoResult() == 0);
  return 0;
}
