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
//     (the block size never changes a result), 0 <= moved <= n, and the new
//     place is the start of the file or just behind a CR or a CR LF.
// Input: buffer size byte, 16-bit file length, the file, then operations.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/iores.h"
#include "platform/textfile.h"
#include "viewer/textpos.h"

namespace {

const std::string& FilePath() {
  static const std::string path = fuzz::ScratchPath("textpos.txt");
  return path;
}

void WriteFile(std::string_view bytes) {
  const platform::FileHandle h = platform::FileCreate(FilePath());
  platform::FileWrite(h, bytes.data(), static_cast<int64_t>(bytes.size()));
  platform::FileClose(h);
  FUZZ_CHECK(platform::IoResult() == 0);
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

bool AtLineStart(std::string_view file, int32_t p) {
  if (p == 0) return true;
  const auto i = static_cast<size_t>(p);
  return file[i - 1] == '\r' || (file[i - 1] == '\n' && i >= 2 && file[i - 2] == '\r');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const int32_t smallBuf = 1 + in.Byte() % 80;
  const std::string file(in.Bytes(in.U16() % 3000));
  WriteFile(file);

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
        if (n > 0) FUZZ_CHECK(AtLineStart(file, p));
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
