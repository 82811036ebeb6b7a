// Text-file positioning: the documented cases, a comparison with a simple
// model (the whole file split into lines) over many random files and buffer
// sizes, and the cost of moving back counted in file operations.
#include "viewer/textpos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/textfile.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;

using test_support::ReadFile;
using test_support::WriteFile;

class TempDir : public test_support::ScratchDir {
 public:
  TempDir() : ScratchDir("tolupd-textpos-") {}
};

// OpenText: a text file opened for reading with a buffer of `bufSize` bytes,
// closed at the end of the test.
class OpenText {
 public:
  OpenText(const std::string& path, int32_t bufSize) {
    platform::TextSetBuffer(f, bufSize);
    platform::TextReset(f, path);
    EXPECT_EQ(platform::IoResult(), 0) << path;
  }
  ~OpenText() {
    platform::TextClose(f);
    platform::IoResult();
  }
  platform::TextFile f;
};

struct Back {
  int32_t pos;
  int32_t moved;
};

Back BackLines(platform::TextFile& f, uint16_t n) {
  int32_t moved = -1;
  viewer::TextBackLines(f, n, moved);
  return {viewer::TextPos(f), moved};
}

std::vector<std::string> ReadAll(platform::TextFile& f) {
  std::vector<std::string> lines;
  while (!viewer::TextAtEnd(f)) lines.push_back(viewer::TextReadLine(f));
  return lines;
}

// ---------------------------------------------------------------------------
// The documented cases, on a 4096-byte buffer.

const std::string kAbc = "A\r\nB\r\nC\r\n";  // lines A (0), B (3), C (6); size 9

TEST(TextBackLines, AfterReadingAllLines) {
  struct Case {
    uint16_t n;
    int32_t pos;
    int32_t moved;
  };
  const Case cases[] = {{1, 6, 1}, {2, 3, 2}, {3, 0, 3}, {5, 0, 3}};
  TempDir dir;
  WriteFile(dir.File("abc.txt"), kAbc);
  for (const Case& c : cases) {
    OpenText t(dir.File("abc.txt"), 4096);
    ASSERT_EQ(ReadAll(t.f), (std::vector<std::string>{"A", "B", "C"}));
    const Back b = BackLines(t.f, c.n);
    EXPECT_EQ(b.pos, c.pos) << "n=" << c.n;
    EXPECT_EQ(b.moved, c.moved) << "n=" << c.n;
  }
}

TEST(TextBackLines, AfterSeekEndWithAndWithoutLastLineEnd) {
  TempDir dir;
  WriteFile(dir.File("ended.txt"), kAbc);
  WriteFile(dir.File("open.txt"), "A\r\nB\r\nC");
  for (const char* name : {"ended.txt", "open.txt"}) {
    OpenText t(dir.File(name), 4096);
    viewer::TextSeekEnd(t.f);
    const Back b = BackLines(t.f, 1);
    EXPECT_EQ(b.pos, 6) << name;
    EXPECT_EQ(b.moved, 1) << name;
    EXPECT_EQ(viewer::TextReadLine(t.f), "C") << name;
  }
}

// A one-character last line without a line end, behind a line ended by CR
// alone: the CR in front of it ends the previous line, it does not end the
// file.
TEST(TextBackLines, ShortOpenLastLineAfterSeekEnd) {
  struct Case {
    const char* bytes;
    int32_t pos;  // of the last line
  };
  const Case cases[] = {{"A\r\nB\rx", 5}, {"A\rx", 2}, {"A\r\nB\r\n", 3}, {"A\r\nB\r", 3}};
  TempDir dir;
  for (const Case& c : cases) {
    for (int32_t buf : {1, 2, 4096}) {
      WriteFile(dir.File("t.txt"), c.bytes);
      OpenText t(dir.File("t.txt"), buf);
      viewer::TextSeekEnd(t.f);
      const Back b = BackLines(t.f, 1);
      EXPECT_EQ(b.pos, c.pos) << testing::PrintToString(c.bytes) << " buffer " << buf;
      EXPECT_EQ(b.moved, 1) << testing::PrintToString(c.bytes) << " buffer " << buf;
    }
  }
}

TEST(TextBackLines, AtStartOfFileMovesNothing) {
  TempDir dir;
  WriteFile(dir.File("abc.txt"), kAbc);
  WriteFile(dir.File("empty.txt"), "");
  for (const char* name : {"abc.txt", "empty.txt"}) {
    OpenText t(dir.File(name), 4096);
    Back b = BackLines(t.f, 3);
    EXPECT_EQ(b.pos, 0) << name;
    EXPECT_EQ(b.moved, 0) << name;
    // The same after an explicit load at 0 and after the end of an empty file.
    viewer::TextLoadAt(t.f, 0);
    b = BackLines(t.f, 3);
    EXPECT_EQ(b.moved, 0) << name;
    EXPECT_EQ(b.pos, 0) << name;
  }
  OpenText t(dir.File("empty.txt"), 4096);
  viewer::TextSeekEnd(t.f);
  EXPECT_EQ(BackLines(t.f, 1).moved, 0);
}

TEST(TextBackLines, FromInsideALineGoesAsFromItsStart) {
  TempDir dir;
  WriteFile(dir.File("abc.txt"), "AAAA\r\nBBBB\r\nCCCC\r\n");
  OpenText t(dir.File("abc.txt"), 4096);
  viewer::TextLoadAt(t.f, 8);  // inside BBBB (starts at 6)
  const Back b = BackLines(t.f, 1);
  EXPECT_EQ(b.pos, 0);
  EXPECT_EQ(b.moved, 1);
}

// Moving back passes the line ends that reading forward ends lines at: CR,
// LF or NUL, a CR LF or LF CR pair being one. Each case is a file, where
// the walk starts (-1: after TextSeekEnd), n, and the place and count
// expected; every buffer size gives the same. In a run of alternating CR
// and LF bytes of odd length, paired from its right end going back, a line
// start inside the run is reached at the line-end byte just before it.
TEST(TextBackLines, EveryForwardLineEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t from;
    uint16_t n;
    int32_t pos;
    int32_t moved;
  };
  const Case cases[] = {
      // A0 LF1 B2 LF3 C4 LF5: lines A, B, C.
      {"LF, end, 1", "A\nB\nC\n", -1, 1, 4, 1},
      {"LF, end, 2", "A\nB\nC\n", -1, 2, 2, 2},
      {"LF, end, 5", "A\nB\nC\n", -1, 5, 0, 3},
      {"LF, from C, 1", "A\nB\nC\n", 4, 1, 2, 1},
      // A0 LF1 B2 LF3 C4, no last line end: the end is a line after C.
      {"LF open end", "A\nB\nC", -1, 1, 4, 1},
      // A0 LF1 LF2 LF3 B4: two empty lines (2, 3) between A and B.
      {"LF empty lines", "A\n\n\nB\n", -1, 2, 3, 2},
      {"LF empty lines, from B", "A\n\n\nB\n", 4, 3, 0, 3},
      // A0 CR1 B2 CR3: CR only.
      {"CR only", "A\rB\r", -1, 1, 2, 1},
      // A0 LF1 CR2 B3 LF4 CR5: LF CR pairs.
      {"LF CR", "A\n\rB\n\r", -1, 1, 3, 1},
      {"LF CR, 2", "A\n\rB\n\r", -1, 2, 0, 2},
      // A0 NUL1 B2 NUL3.
      {"NUL", std::string("A\0B\0", 4), -1, 1, 2, 1},
      // A0 CR1 LF2 | B3 LF4 | C5 CR6 LF7: CR LF and LF mixed.
      {"mixed, 1", "A\r\nB\nC\r\n", -1, 1, 5, 1},
      {"mixed, 2", "A\r\nB\nC\r\n", -1, 2, 3, 2},
      // x0, CR1 LF2 (pair), CR3 (alone), y4: lines x, empty (3), y; going
      // back CR1 is alone and LF2 CR3 a pair, the empty line reached at 2.
      {"CR LF CR", "x\r\n\ry", 4, 1, 2, 1},
      {"CR LF CR, 2", "x\r\n\ry", 4, 2, 0, 2},
      // x0, LF1 CR2, LF3 CR4 (pairs), LF5 (alone), y6: lines x, 3, 5, y,
      // reached going back at 2 and 4.
      {"odd LF CR run, 1", "x\n\r\n\r\ny", 6, 1, 4, 1},
      {"odd LF CR run, 2", "x\n\r\n\r\ny", 6, 2, 2, 2},
      {"odd LF CR run, from 4", "x\n\r\n\r\ny", 4, 1, 2, 1},
      // From the line start 5 the run in front (LF1 to CR4) is even: exact.
      {"odd LF CR run, from 5", "x\n\r\n\r\ny", 5, 1, 3, 1},
      {"odd LF CR run, 3", "x\n\r\n\r\ny", 6, 3, 0, 3},
      // CR0 LF1 CR2 LF3 CR4 LF5 y6: three empty lines (0, 2, 4) from byte 0.
      {"CR LF run from the start", "\r\n\r\n\r\ny", 6, 2, 2, 2},
      {"CR LF run from the start, 4", "\r\n\r\n\r\ny", 6, 4, 0, 3},
      // LF0, CR1 LF2 (pair), CR3 LF4 (pair), y5: LF then CR LF, read as
      // LF CR pairs and a last LF: line starts 0, 2, 4, 5, reached going
      // back (a lone LF0, then LF CR pairs) at 1 and 3.
      {"LF then CR LF", "\n\r\n\r\ny", 5, 1, 3, 1},
      {"LF then CR LF, 2", "\n\r\n\r\ny", 5, 2, 1, 2},
      {"LF then CR LF, 3", "\n\r\n\r\ny", 5, 3, 0, 3},
      // An even run next to a lone CR: CR0 | CR1 LF2 CR3 LF4 | y5 is exact.
      {"CR then CR LF CR LF", "\r\r\n\r\ny", 5, 2, 1, 2},
      // An odd run at the end of the file: x0 CR1 LF2 CR3 (^Z4), lines x
      // and an empty line at 3, reached at 2.
      {"odd run at the end", "x\r\n\r", -1, 1, 2, 1},
      {"odd run before Ctrl-Z", "x\r\n\r\x1a", -1, 1, 2, 1},
      {"odd run before Ctrl-Z, 2", "x\r\n\r\x1a", -1, 2, 0, 2},
      // CR0 CR1: two empty lines.
      {"CR CR", "\r\r", -1, 1, 1, 1},
      {"CR CR, 2", "\r\r", -1, 2, 0, 2},
      // A0 CR1 LF2 B3 CR4 LF5 ^Z6: the Ctrl-Z marks the end, B is the last line.
      {"CR LF, Ctrl-Z", "A\r\nB\r\n\x1a", -1, 1, 3, 1},
      {"CR LF, Ctrl-Z, 5", "A\r\nB\r\n\x1a", -1, 5, 0, 2},
      {"CR LF, Ctrl-Z, from it", "A\r\nB\r\n\x1a", 6, 1, 3, 1},
      {"LF, Ctrl-Z", "A\nB\n\x1a", -1, 1, 2, 1},
      {"CR, Ctrl-Z", "A\rB\r\x1a", -1, 1, 2, 1},
      // A0 LF1 B2 ^Z3: the last line B has no line end before the mark.
      {"Ctrl-Z after an open line", "A\nB\x1a", -1, 1, 2, 1},
      // A Ctrl-Z inside the file is an ordinary byte.
      {"Ctrl-Z inside", "A\n\x1a\nB\n", -1, 2, 2, 2},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir.File("t.txt"), c.bytes);
    for (int32_t buf : {1, 2, 3, 4, 5, 4096}) {
      OpenText t(dir.File("t.txt"), buf);
      if (c.from < 0)
        viewer::TextSeekEnd(t.f);
      else
        viewer::TextLoadAt(t.f, c.from);
      const Back b = BackLines(t.f, c.n);
      EXPECT_EQ(b.pos, c.pos) << c.name << ", buffer " << buf;
      EXPECT_EQ(b.moved, c.moved) << c.name << ", buffer " << buf;
    }
  }
}

TEST(TextReadLine, LineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"mixed ends", std::string("A\rB\nC\n\rD\0E", 10), {"A", "B", "C", "D", "E"}},
      {"CR CR", "\r\r", {"", ""}},
      {"CR LF CR LF", "\r\n\r\n", {"", ""}},
      {"LF LF", "\n\n", {"", ""}},
      {"CR NUL", std::string("x\r\0y", 4), {"x", "", "y"}},
      {"no last end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z inside",
       "a\x1a"
       "b\r\n",
       {"a\x1a"
        "b"}},
      {"Ctrl-Z starts line",
       "a\r\n\x1a"
       "b\r\n",
       {"a",
        "\x1a"
        "b"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (int32_t buf : {1, 2, 3, 4096}) {
      WriteFile(dir.File("t.txt"), c.bytes);
      OpenText t(dir.File("t.txt"), buf);
      EXPECT_EQ(ReadAll(t.f), c.lines) << c.name << " buffer " << buf;
    }
  }
}

TEST(TextReadLine, CtrlZAtLineStartEndsTheDocumentForTheEofTest) {
  TempDir dir;
  WriteFile(dir.File("t.txt"),
            "a\x1a"
            "b\r\n\x1a"
            "rest\r\n");
  OpenText t(dir.File("t.txt"), 4096);
  EXPECT_FALSE(platform::TextEof(t.f));
  EXPECT_EQ(viewer::TextReadLine(t.f),
            "a\x1a"
            "b");
  EXPECT_TRUE(platform::TextEof(t.f));
  EXPECT_EQ(viewer::TextReadLine(t.f),
            "\x1a"
            "rest");
}

TEST(TextReadLine, LongLineIsCutAndTheNextLineFollows) {
  TempDir dir;
  const std::string longLine(300, 'x');
  WriteFile(dir.File("t.txt"), longLine + "\r\nnext\r\n");
  for (int32_t buf : {7, 128, 4096}) {
    OpenText t(dir.File("t.txt"), buf);
    Str255 s;
    viewer::TextReadLine(t.f, s);
    EXPECT_EQ(s.Length(), 255u);
    EXPECT_EQ(s.Str(), std::string(255, 'x'));
    EXPECT_EQ(viewer::TextReadLine(t.f), "next") << buf;
  }
}

TEST(TextPos, AfterALineAndLoadAtGoesBack) {
  TempDir dir;
  WriteFile(dir.File("abc.txt"), kAbc);
  OpenText t(dir.File("abc.txt"), 4096);
  EXPECT_EQ(viewer::TextReadLine(t.f), "A");
  EXPECT_EQ(viewer::TextPos(t.f), 3);
  EXPECT_EQ(viewer::TextReadLine(t.f), "B");
  EXPECT_EQ(viewer::TextReadLine(t.f), "C");
  viewer::TextLoadAt(t.f, 3);
  EXPECT_EQ(viewer::TextPos(t.f), 3);
  EXPECT_EQ(viewer::TextReadLine(t.f), "B");
}

TEST(TextReadLine, LineEndSplitAcrossBlocksIsOneLineEnd) {
  TempDir dir;
  // "abc" CR ends exactly at the end of a 4-byte buffer; its LF opens the
  // next block.
  WriteFile(dir.File("t.txt"), "abc\r\ndef\r\n");
  OpenText t(dir.File("t.txt"), 4);
  EXPECT_EQ(ReadAll(t.f), (std::vector<std::string>{"abc", "def"}));
}

TEST(TextAtEnd, OnlyWhenBufferConsumedAndRawAtSize) {
  TempDir dir;
  WriteFile(dir.File("abc.txt"), kAbc);
  OpenText t(dir.File("abc.txt"), 4096);
  EXPECT_FALSE(viewer::TextAtEnd(t.f));  // nothing buffered, raw at 0
  viewer::TextLoadAt(t.f, 0);
  EXPECT_EQ(viewer::TextRawPos(t.f), 9);
  EXPECT_FALSE(viewer::TextAtEnd(t.f));  // all buffered, nothing consumed
  viewer::TextSeekEnd(t.f);
  EXPECT_EQ(t.f.bufEnd, 0);
  EXPECT_EQ(t.f.bufPos, 0);
  EXPECT_TRUE(viewer::TextAtEnd(t.f));
  EXPECT_EQ(viewer::TextPos(t.f), 9);
}

TEST(TextLoadAt, FailingSeekLeavesTheBufferAndClearsTheResult) {
  TempDir dir;
  WriteFile(dir.File("abc.txt"), kAbc);
  OpenText t(dir.File("abc.txt"), 4096);
  viewer::TextLoadAt(t.f, 3);
  const int32_t end = t.f.bufEnd, pos = t.f.bufPos;
  platform::InjectFileFailure(1, 156);  // the seek fails
  viewer::TextLoadAt(t.f, 0);
  platform::InjectFileFailure(0, 0);
  EXPECT_FALSE(platform::IoPending());
  EXPECT_EQ(t.f.bufEnd, end);
  EXPECT_EQ(t.f.bufPos, pos);
  EXPECT_EQ(viewer::TextReadLine(t.f), "B");
}

TEST(TextLoadAt, FailingReadRaises) {
  TempDir dir;
  WriteFile(dir.File("abc.txt"), kAbc);
  OpenText t(dir.File("abc.txt"), 4096);
  platform::InjectFileFailure(2, 100);  // the seek succeeds, the read fails
  EXPECT_THROW(viewer::TextLoadAt(t.f, 0), platform::IoFailure);
  platform::InjectFileFailure(0, 0);
  platform::IoResult();
}

// Every file operation of the positioning operations that fails raises
// (the seek of TextLoadAt alone excepted, above). The backward walk's seek
// of the block before the buffered one is no exception: a seek that fails
// there is not taken as the start of the file. Each row makes its
// operation fail: the k-th call of that name the operation makes, found in
// a run without failures.
TEST(TextPositioning, FailingFileOperationsRaise) {
  TempDir dir;
  const std::string path = dir.File("t.txt");
  WriteFile(path, "line 1\r\nline 2\r\nline 3\r\nline 4\r\n");
  using Call = void (*)(platform::TextFile&);
  const struct {
    const char* name;
    const char* op;
    int k;
    Call call;
  } cases[] = {
      {"TextBackLines: the seek to the block before", "FileSeek", 1,
       [](platform::TextFile& f) {
         int32_t moved = 0;
         viewer::TextBackLines(f, 2, moved);
       }},
      {"TextBackLines: the read of the block before", "FileRead", 1,
       [](platform::TextFile& f) {
         int32_t moved = 0;
         viewer::TextBackLines(f, 2, moved);
       }},
      {"TextBackLines: the seek to the line start reached", "FileSeek", 2,
       [](platform::TextFile& f) {
         int32_t moved = 0;
         viewer::TextBackLines(f, 3, moved);
       }},
      {"TextLoadAt: the read", "FileRead", 1,
       [](platform::TextFile& f) { viewer::TextLoadAt(f, 0); }},
      {"TextSeekEnd: the size", "FileSize", 1,
       [](platform::TextFile& f) { viewer::TextSeekEnd(f); }},
      {"TextSeekEnd: the seek", "FileSeek", 1,
       [](platform::TextFile& f) { viewer::TextSeekEnd(f); }},
      {"TextRawPos", "FilePos", 1, [](platform::TextFile& f) { viewer::TextRawPos(f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int nth = 0;
    {
      // An 8-byte buffer holding the last line: the walk back loads the
      // blocks before it.
      OpenText t(path, 8);
      viewer::TextLoadAt(t.f, 24);
      platform::RecordFileOperations(true);
      c.call(t.f);
      const std::vector<platform::FileOperation> ops = platform::RecordedFileOperations();
      platform::RecordFileOperations(false);
      for (size_t i = 0, seen = 0; i < ops.size() && nth == 0; ++i)
        if (ops[i].op == c.op && ++seen == static_cast<size_t>(c.k)) nth = static_cast<int>(i) + 1;
      EXPECT_EQ(platform::IoResult(), 0);
    }
    ASSERT_NE(nth, 0) << "no call " << c.k << " of " << c.op;
    OpenText t(path, 8);
    viewer::TextLoadAt(t.f, 24);
    platform::InjectFileFailure(nth, 156);
    EXPECT_THROW(c.call(t.f), platform::IoFailure);
    platform::InjectFileFailure(0, 0);
    platform::IoResult();
  }
}

TEST(TextPosFields, OutOfStepFieldsNeverReachOutsideTheBuffer) {
  TempDir dir;
  WriteFile(dir.File("abc.txt"), kAbc);
  OpenText t(dir.File("abc.txt"), 16);
  viewer::TextLoadAt(t.f, 3);  // raw position 9
  t.f.bufEnd = 100000;
  t.f.bufPos = 5;
  EXPECT_EQ(viewer::TextReadLine(t.f), "");  // the buffer is dropped: at the raw position
  t.f.bufEnd = 3;
  t.f.bufPos = -4;
  const Back b = BackLines(t.f, 1);
  EXPECT_EQ(b.pos, 6);
  EXPECT_EQ(b.moved, 1);
}

// ---------------------------------------------------------------------------
// The model: the whole file split into lines by the forward rule. A Ctrl-Z
// as the last byte marks the end of the file and is no line of its own.

bool IsLineEndByte(char c) {
  return c == '\r' || c == '\n' || c == '\0';
}
bool IsPair(char a, char b) {
  return (a == '\r' && b == '\n') || (a == '\n' && b == '\r');
}

// SplitForward(): the lines TextReadLine gives on the whole file.
std::vector<std::string> SplitForward(const std::string& bytes) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    while (i < bytes.size() && !IsLineEndByte(bytes[i])) line += bytes[i++];
    if (i < bytes.size()) {
      const char c = bytes[i++];
      if (i < bytes.size() && IsPair(c, bytes[i])) ++i;
    }
    out.push_back(line.substr(0, 255));
  }
  return out;
}

struct Model {
  std::string bytes;
  std::vector<int32_t> starts;     // every line start of the whole file
  std::vector<bool> midPair;       // position p lies between the bytes of a pair
  std::vector<std::string> lines;  // as TextReadLine gives them
  int32_t count = 0;               // lines before the end (a last Ctrl-Z left out)
  int32_t size() const { return static_cast<int32_t>(bytes.size()); }
  // The position of line j <= count: its start, or the start (and end) of
  // an empty file.
  int32_t PosOf(int32_t j) const {
    return j < static_cast<int32_t>(starts.size()) ? starts[static_cast<size_t>(j)] : size();
  }
  // The line a position belongs to: the end of the file is line `count`
  // (the start of a line after the last one); a position inside a line
  // belongs to that line.
  int32_t LineOf(int32_t p) const {
    if (p >= size()) return count;
    return static_cast<int32_t>(std::upper_bound(starts.begin(), starts.end(), p) -
                                starts.begin()) -
           1;
  }
  // StandsFor(): place q stands for the start of line j: it is that start,
  // or the line-end byte just before it with the same lines read forward
  // from both (going back pairs an odd run of CR and LF bytes from its
  // right end, one byte early against reading forward).
  bool StandsFor(int32_t q, int32_t j) const {
    const int32_t s = PosOf(j);
    if (q == s) return true;
    if (q != s - 1 || q < 0 || !IsLineEndByte(bytes[static_cast<size_t>(q)])) return false;
    return SplitForward(bytes.substr(static_cast<size_t>(q))) ==
           SplitForward(bytes.substr(static_cast<size_t>(s)));
  }
  // LineAt(): the line place p belongs to, as LineOf; a place between the
  // bytes of a pair belongs to the next line when it stands for its start,
  // and to none (-1) otherwise.
  int32_t LineAt(int32_t p) const {
    if (p >= size() || !midPair[static_cast<size_t>(p)]) return LineOf(p);
    const int32_t next = LineOf(p) + 1;
    return StandsFor(p, next) ? next : -1;
  }
};

Model ModelOf(const std::string& bytes) {
  Model m;
  m.bytes = bytes;
  m.midPair.assign(bytes.size() + 1, false);
  size_t i = 0;
  while (i < bytes.size()) {
    m.starts.push_back(static_cast<int32_t>(i));
    while (i < bytes.size() && !IsLineEndByte(bytes[i])) ++i;
    if (i < bytes.size()) {
      const char c = bytes[i++];
      if (i < bytes.size() && IsPair(c, bytes[i])) m.midPair[i++] = true;
    }
  }
  m.lines = SplitForward(bytes);
  m.count = static_cast<int32_t>(m.starts.size());
  // A last Ctrl-Z alone on its line is the end mark, not a line.
  if (!bytes.empty() && bytes.back() == '\x1a' && m.starts.back() == m.size() - 1) --m.count;
  return m;
}

// The line ends of a random document.
enum class Ends { CrLf, Lf, Cr, LfCr, Nul, Mixed };
const Ends kAllEnds[] = {Ends::CrLf, Ends::Lf, Ends::Cr, Ends::LfCr, Ends::Nul, Ends::Mixed};

std::string EndsName(Ends e) {
  const char* names[] = {"CR LF", "LF", "CR", "LF CR", "NUL", "mixed"};
  return names[static_cast<int>(e)];
}

// RandomDocument(): lines of random length (some longer than 255, many
// empty, so that line ends come in runs) from printable bytes and Ctrl-Z,
// each ended as `ends` says (mixed: any of the five per line), the last
// one sometimes without a line end, and now and then a Ctrl-Z end mark.
std::string RandomDocument(std::mt19937& rng, Ends ends) {
  static const std::string kEnds[] = {"\r\n", "\n", "\r", "\n\r", std::string(1, '\0')};
  std::uniform_int_distribution<int> lineCount(0, 40);
  std::uniform_int_distribution<int> pick(0, 99);
  std::string bytes;
  const int count = lineCount(rng);
  for (int i = 0; i < count; ++i) {
    const int roll = pick(rng);
    const int len = roll < 25 ? 0 : roll < 30 ? 250 + pick(rng) : pick(rng) % 30;
    for (int c = 0; c < len; ++c)
      bytes += pick(rng) < 5 ? '\x1a' : static_cast<char>('!' + pick(rng) % 90);
    const bool openEnd = i == count - 1 && len > 0 && pick(rng) < 40;
    if (openEnd) break;
    bytes += ends == Ends::Mixed ? kEnds[pick(rng) % 5] : kEnds[static_cast<int>(ends)];
  }
  if (pick(rng) < 15) bytes += '\x1a';
  return bytes;
}

// CheckBack(): TextBackLines(n) from the current position of `f`, which
// belongs to line `from` of the model, lands on a place that stands for the
// start of line from - n (or of the file) with the lines passed counted.
::testing::AssertionResult CheckBack(platform::TextFile& f, const Model& m, int32_t from,
                                     uint16_t n) {
  const int32_t want = std::max(from - static_cast<int32_t>(n), 0);
  const Back b = BackLines(f, n);
  if (m.StandsFor(b.pos, want) && b.moved == from - want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "from line " << from << " of " << m.count << " n=" << n << ": position " << b.pos
         << " moved " << b.moved << ", want " << m.PosOf(want) << " moved " << from - want
         << "; file " << testing::PrintToString(m.bytes);
}

class TextPosModel : public testing::TestWithParam<int32_t> {};

TEST_P(TextPosModel, BackLinesAndReadLineMatchTheModel) {
  const int32_t buf = GetParam();
  TempDir dir;
  const std::string path = dir.File("doc.txt");
  std::mt19937 rng(1234u + static_cast<unsigned>(buf));
  for (Ends ends : kAllEnds) {
    for (int round = 0; round < 8; ++round) {
      const Model m = ModelOf(RandomDocument(rng, ends));
      const std::string ctx =
          EndsName(ends) + " round " + std::to_string(round) + " buffer " + std::to_string(buf);
      WriteFile(path, m.bytes);
      OpenText t(path, buf);
      ASSERT_EQ(ReadAll(t.f), m.lines) << ctx;
      for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{7}, uint16_t{50}}) {
        // From each line start (as loaded by TextLoadAt), from inside each
        // line, and from the end.
        for (int32_t j = 0; j <= m.count; ++j) {
          if (j < m.count)
            viewer::TextLoadAt(t.f, m.PosOf(j));
          else
            viewer::TextSeekEnd(t.f);
          ASSERT_TRUE(CheckBack(t.f, m, j, n)) << ctx;
          const int32_t want = std::max(j - static_cast<int32_t>(n), 0);
          if (want < m.count) {
            ASSERT_EQ(viewer::TextReadLine(t.f), m.lines[want]) << ctx;
          }
          if (j < m.count && !m.lines[j].empty() && m.PosOf(j) + 1 < m.size()) {
            viewer::TextLoadAt(t.f, m.PosOf(j) + 1);
            ASSERT_TRUE(CheckBack(t.f, m, j, n)) << ctx << " inside the line";
          }
        }
        // After reading every line forward (the buffer holds the file's tail).
        viewer::TextLoadAt(t.f, 0);
        ReadAll(t.f);
        ASSERT_TRUE(CheckBack(t.f, m, m.count, n)) << ctx << " after reading all";
      }
      // Paging back line by line from the end visits every line in turn.
      viewer::TextSeekEnd(t.f);
      for (int32_t j = m.count - 1; j >= 0; --j) {
        ASSERT_TRUE(CheckBack(t.f, m, j + 1, 1)) << ctx << " paging";
        viewer::TextLoadAt(t.f, m.PosOf(j));
      }
      EXPECT_EQ(BackLines(t.f, 1).moved, 0) << ctx;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, TextPosModel,
                         testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 31,
                                         64, 255, 256, 1000, 4096),
                         [](const testing::TestParamInfo<int32_t>& p) {
                           return "Buffer" + std::to_string(p.param);
                         });

// Reading forward over arbitrary bytes (all line-end kinds, NUL, Ctrl-Z)
// against a simple split of the whole file, for every buffer size.
TEST(TextReadLineModel, ArbitraryBytesAnyBuffer) {
  TempDir dir;
  const std::string path = dir.File("bytes.txt");
  std::mt19937 rng(99);
  const char alphabet[] = {'\r', '\n', '\0', '\x1a', 'a', 'b', 'c', 'd', 'e'};
  std::uniform_int_distribution<int> len(0, 600), which(0, 8), longRun(0, 20);
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    const int n = len(rng);
    for (int i = 0; i < n; ++i) {
      if (longRun(rng) == 0) bytes += std::string(300, 'L');
      bytes += alphabet[which(rng)];
    }
    WriteFile(path, bytes);
    const std::vector<std::string> want = SplitForward(bytes);
    for (int32_t buf = 1; buf <= 17; ++buf) {
      OpenText t(path, buf);
      ASSERT_EQ(ReadAll(t.f), want) << "round " << round << " buffer " << buf;
    }
  }
}

// Moving back over arbitrary bytes, from every position that is not inside
// a pair (or that stands for the line start behind it), against the model,
// for every buffer size. Long runs of CR LF (or LF CR), some next to a lone
// CR or LF, make runs of empty lines that cross block boundaries.
TEST(TextBackLinesModel, ArbitraryBytesFromEveryPosition) {
  TempDir dir;
  const std::string path = dir.File("bytes.txt");
  std::mt19937 rng(7);
  const char alphabet[] = {'\r', '\n', '\0', '\x1a', 'a', 'b', 'c'};
  std::uniform_int_distribution<int> len(1, 120), which(0, 6), runOdds(0, 30), runLen(1, 40);
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const int count = len(rng);
    for (int i = 0; i < count; ++i) {
      if (runOdds(rng) == 0) {
        const std::string pair = which(rng) % 2 == 0 ? "\r\n" : "\n\r";
        for (int r = runLen(rng); r > 0; --r) bytes += pair;
      }
      bytes += alphabet[which(rng)];
    }
    WriteFile(path, bytes);
    const Model m = ModelOf(bytes);
    for (int32_t buf :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 31, 64, 255, 256, 4096}) {
      OpenText t(path, buf);
      const std::string ctx = "round " + std::to_string(round) + " buffer " + std::to_string(buf);
      for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{40}}) {
        for (int32_t p = 0; p < m.size(); ++p) {
          const int32_t line = m.LineAt(p);
          if (line < 0) continue;
          viewer::TextLoadAt(t.f, p);
          ASSERT_TRUE(CheckBack(t.f, m, line, n)) << ctx << " from byte " << p;
        }
        viewer::TextSeekEnd(t.f);
        ASSERT_TRUE(CheckBack(t.f, m, m.count, n)) << ctx << " from the end";
        viewer::TextLoadAt(t.f, 0);
        ReadAll(t.f);
        ASSERT_TRUE(CheckBack(t.f, m, m.count, n)) << ctx << " after reading all";
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Cost: one block read per buffer passed, never a read from the start.

// Lines(): `count` lines of 40 bytes each, line ends included; "mixed"
// takes CR LF and LF in turn.
std::string Lines(int count, const std::string& eol) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    const std::string end = eol == "mixed" ? (i % 2 == 0 ? "\r\n" : "\n") : eol;
    s += std::string(40 - end.size(), static_cast<char>('a' + i % 26)) + end;
  }
  return s;
}

const char* const kCostEnds[] = {"\r\n", "\n", "\r", "\n\r", "mixed"};

uint64_t OpsOfBackLines(platform::TextFile& f, uint16_t n) {
  const uint64_t before = platform::FileOperationCount();
  int32_t moved = 0;
  viewer::TextBackLines(f, n, moved);
  return platform::FileOperationCount() - before;
}

TEST(TextBackLinesCost, IndependentOfTheFileSize) {
  TempDir dir;
  for (const char* eol : kCostEnds) {
    uint64_t firstOps = 0;
    for (int lines : {100, 1000, 20000}) {
      WriteFile(dir.File("big.txt"), Lines(lines, eol));
      OpenText t(dir.File("big.txt"), 64);
      viewer::TextSeekEnd(t.f);
      const uint64_t ops = OpsOfBackLines(t.f, 10);  // 400 bytes back
      EXPECT_EQ(viewer::TextPos(t.f), (lines - 10) * 40) << testing::PrintToString(eol);
      if (firstOps == 0) firstOps = ops;
      EXPECT_EQ(ops, firstOps) << lines << " lines " << testing::PrintToString(eol);
    }
  }
}

TEST(TextBackLinesCost, OneBlockReadPerBufferPassed) {
  struct Case {
    int32_t buf;
    uint16_t lines;
  };
  const Case cases[] = {{64, 10}, {64, 50}, {100, 30}, {4096, 200}, {512, 300}, {40, 25}};
  TempDir dir;
  for (const char* eol : kCostEnds) {
    WriteFile(dir.File("big.txt"), Lines(1000, eol));  // 40000 bytes
    for (const Case& c : cases) {
      OpenText t(dir.File("big.txt"), c.buf);
      viewer::TextSeekEnd(t.f);
      const uint64_t ops = OpsOfBackLines(t.f, c.lines);
      const int64_t passed = int64_t{c.lines} * 40;
      // The walk examines the lines passed and the last byte of the line
      // end in front of them.
      const int64_t blocks = (passed + 1 + c.buf - 1) / c.buf;
      // Each block is a seek and a read; besides them: the raw position,
      // the file size and at most one block read to step over the line end.
      const auto ctx = [&] {
        return "buffer " + std::to_string(c.buf) + " " + testing::PrintToString(eol);
      };
      EXPECT_LE(static_cast<int64_t>(ops), 2 * blocks + 2 + 2) << ctx();
      EXPECT_GE(static_cast<int64_t>(ops), 2 * blocks) << ctx();
      EXPECT_EQ(viewer::TextPos(t.f), 40000 - passed) << ctx();
    }
  }
}

// Paging back through 20,000 empty lines after a line of text, from the
// end (as End does) to the start of the file: each page costs the blocks it
// passes, whatever the distance to the start of the run.
TEST(TextBackLinesCost, PagingBackThroughEmptyLinesReadsTheBlocksPassed) {
  TempDir dir;
  for (const std::string pair : {"\r\n", "\n\r"}) {
    std::string bytes = "text";
    for (int i = 0; i <= 20000; ++i) bytes += pair;
    WriteFile(dir.File("empty.txt"), bytes);
    const Model m = ModelOf(bytes);
    ASSERT_EQ(m.count, 20001);
    OpenText t(dir.File("empty.txt"), 64);
    viewer::TextSeekEnd(t.f);
    int32_t line = m.count;
    for (uint16_t n = 10; line > 0; n = 100) {
      const int32_t want = std::max(line - static_cast<int32_t>(n), 0);
      // The line ends passed and the last byte of the one in front.
      const int64_t examined = m.PosOf(line) - m.PosOf(want) + 1;
      const int64_t blocks = (examined + 63) / 64;
      const auto ctx = [&] {
        return testing::PrintToString(pair) + " from line " + std::to_string(line);
      };
      const uint64_t ops = OpsOfBackLines(t.f, n);
      ASSERT_EQ(viewer::TextPos(t.f), m.PosOf(want)) << ctx();
      EXPECT_LE(static_cast<int64_t>(ops), 2 * blocks + 2 + 2) << ctx();
      line = want;
      viewer::TextLoadAt(t.f, m.PosOf(line));  // as the viewer does at a chunk's start
    }
    EXPECT_EQ(BackLines(t.f, 100).moved, 0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Runs of alternating CR and LF bytes, paired from their right end going
// back: a place reached stands for the line start wanted, and so does every
// place reached from it.

// WalkFromEveryPlaceReached(): TextBackLines by one line and by pages from
// the end, from every line start and from every place a walk reached, each
// checked against the model (CheckBack, and the lines read forward from
// the place reached); `exact`: every place reached is the line start itself.
::testing::AssertionResult WalkFromEveryPlaceReached(platform::TextFile& f, const Model& m,
                                                     bool exact) {
  std::vector<std::pair<int32_t, int32_t>> todo = {{m.size(), m.count}};  // place, its line
  for (int32_t j = 0; j < m.count; ++j) todo.emplace_back(m.PosOf(j), j);
  std::set<int32_t> seen;
  for (const auto& p : todo) seen.insert(p.first);
  while (!todo.empty()) {
    const auto [from, line] = todo.back();
    todo.pop_back();
    for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{5}}) {
      if (from == m.size())
        viewer::TextSeekEnd(f);
      else
        viewer::TextLoadAt(f, from);
      auto back = CheckBack(f, m, line, n);
      if (!back) return back << " from " << from;
      const int32_t want = std::max(line - static_cast<int32_t>(n), 0);
      const int32_t reached = viewer::TextPos(f);
      if (exact && reached != m.PosOf(want))
        return ::testing::AssertionFailure() << "from " << from << " n=" << n << ": at " << reached
                                             << ", not at " << m.PosOf(want);
      const std::vector<std::string> rest(m.lines.begin() + want, m.lines.end());
      if (ReadAll(f) != rest)
        return ::testing::AssertionFailure()
               << "from " << from << " n=" << n << ": other lines read forward from " << reached;
      if (seen.insert(reached).second) todo.emplace_back(reached, want);
    }
  }
  return ::testing::AssertionSuccess();
}

// Runs of 1 to 9 bytes starting with either byte, alone in the file, after
// a line of text and before one, with buffers of 1, 3 and 4096 bytes. A run
// of even length is exact.
TEST(TextBackLinesRuns, ShortRunsFromEveryPlaceReached) {
  TempDir dir;
  const std::string path = dir.File("run.txt");
  for (const char first : {'\r', '\n'}) {
    for (int len = 1; len <= 9; ++len) {
      std::string run;
      for (int i = 0; i < len; ++i) run += i % 2 == 0 ? first : (first == '\r' ? '\n' : '\r');
      for (const std::string& bytes : {run, "x" + run, run + "y", "x" + run + "y"}) {
        const Model m = ModelOf(bytes);
        WriteFile(path, bytes);
        for (int32_t buf : {1, 3, 4096}) {
          OpenText t(path, buf);
          EXPECT_TRUE(WalkFromEveryPlaceReached(t.f, m, len % 2 == 0))
              << testing::PrintToString(bytes) << " buffer " << buf;
        }
      }
    }
  }
}

// Calls from random places (line starts, inside lines, places that stand
// for a line start, the end) in random order, over long runs of pairs with
// now and then a lone CR or LF, NUL or Ctrl-Z between them.
TEST(TextBackLinesRuns, RandomCallsOverLongRuns) {
  TempDir dir;
  const std::string path = dir.File("runs.txt");
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> pick(0, 999);
  for (int round = 0; round < 30; ++round) {
    std::string bytes;
    for (int part = pick(rng) % 6 + 1; part > 0; --part) {
      bytes += std::string(static_cast<size_t>(pick(rng) % 5), 'a');
      const std::string pair = pick(rng) % 2 == 0 ? "\r\n" : "\n\r";
      for (int r = pick(rng) % 400; r > 0; --r) bytes += pair;
      if (pick(rng) % 3 == 0) bytes += pair[0];
      if (pick(rng) % 4 == 0) bytes += pick(rng) % 2 == 0 ? '\0' : '\x1a';
    }
    WriteFile(path, bytes);
    const Model m = ModelOf(bytes);
    for (int32_t buf : {7, 64, 4096}) {
      OpenText t(path, buf);
      for (int call = 0; call < 200; ++call) {
        const auto n = static_cast<uint16_t>(1 + pick(rng) % 300);
        const int32_t p = pick(rng) % 10 == 0 ? m.size() : pick(rng) % std::max(m.size(), 1);
        const int32_t from = p == m.size() ? m.count : m.LineAt(p);
        if (from < 0) continue;
        if (p == m.size())
          viewer::TextSeekEnd(t.f);
        else
          viewer::TextLoadAt(t.f, p);
        ASSERT_TRUE(CheckBack(t.f, m, from, n))
            << "round " << round << " buffer " << buf << " from byte " << p;
      }
    }
  }
}
