// Text-file positioning: the documented cases, a comparison with a simple
// model (the whole file split into lines) over many random files and buffer
// sizes, and the cost of moving back counted in file operations.
#include "viewer/textpos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/iores.h"
#include "platform/textfile.h"

namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    do {
      path_ = fs::temp_directory_path() / ("tolupd-textpos-" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
// The model: line starts of a file whose line ends are CR or CR LF (the only
// ones that moving back knows), and the lines as read forward.

struct Model {
  std::string bytes;
  std::vector<int32_t> starts;     // offset of each line
  std::vector<std::string> lines;  // as TextReadLine gives them
  int32_t size() const { return static_cast<int32_t>(bytes.size()); }
  int32_t lineCount() const { return static_cast<int32_t>(starts.size()); }
  // The position of line j; j = lineCount() is the end of the file.
  int32_t PosOf(int32_t j) const { return j < lineCount() ? starts[j] : size(); }
};

// RandomDocument(): lines of random length (some longer than 255, some
// empty) from printable bytes and Ctrl-Z, each ended by CR LF or CR, the
// last one sometimes without a line end. A file without a last line end
// does not end in Ctrl-Z (that byte there counts as a line end).
Model RandomDocument(std::mt19937& rng) {
  Model m;
  std::uniform_int_distribution<int> lineCount(0, 40);
  std::uniform_int_distribution<int> pick(0, 99);
  const int count = lineCount(rng);
  for (int i = 0; i < count; ++i) {
    m.starts.push_back(m.size());
    const int roll = pick(rng);
    const int len = roll < 15 ? 0 : roll < 20 ? 250 + pick(rng) : pick(rng) % 30;
    std::string line;
    for (int c = 0; c < len; ++c)
      line += pick(rng) < 5 ? '\x1a' : static_cast<char>('!' + pick(rng) % 90);
    const bool last = i == count - 1;
    const bool openEnd = last && pick(rng) < 40 && !line.empty();
    if (openEnd && line.back() == '\x1a') line.back() = 'z';
    m.bytes += line;
    m.lines.push_back(line.substr(0, 255));
    if (!openEnd) m.bytes += pick(rng) < 50 ? "\r\n" : "\r";
  }
  return m;
}

class TextPosModel : public testing::TestWithParam<int32_t> {};

TEST_P(TextPosModel, BackLinesAndReadLineMatchTheModel) {
  const int32_t buf = GetParam();
  TempDir dir;
  const std::string path = dir.File("doc.txt");
  std::mt19937 rng(1234u + static_cast<unsigned>(buf));
  for (int round = 0; round < 12; ++round) {
    const Model m = RandomDocument(rng);
    WriteFile(path, m.bytes);
    OpenText t(path, buf);
    ASSERT_EQ(ReadAll(t.f), m.lines) << "round " << round;
    const int32_t lines = m.lineCount();
    for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{7}, uint16_t{50}}) {
      // From each line start (as loaded by TextLoadAt) and from the end.
      for (int32_t j = 0; j <= lines; ++j) {
        const int32_t want = std::max(j - n, 0);
        const auto ctx = [&] {
          return "round " + std::to_string(round) + " buffer " + std::to_string(buf) +
                 " from line " + std::to_string(j) + " of " + std::to_string(lines) +
                 " n=" + std::to_string(n);
        };
        if (j < lines)
          viewer::TextLoadAt(t.f, m.PosOf(j));
        else
          viewer::TextSeekEnd(t.f);
        const Back b = BackLines(t.f, n);
        ASSERT_EQ(b.pos, m.PosOf(want)) << ctx();
        ASSERT_EQ(b.moved, j - want) << ctx();
        if (want < lines) {
          ASSERT_EQ(viewer::TextReadLine(t.f), m.lines[want]) << ctx();
        }
      }
      // After reading every line forward (the buffer holds the file's tail).
      viewer::TextLoadAt(t.f, 0);
      ReadAll(t.f);
      const int32_t want = std::max(lines - n, 0);
      const Back b = BackLines(t.f, n);
      ASSERT_EQ(b.pos, m.PosOf(want)) << "after reading all, round " << round << " n=" << n;
      ASSERT_EQ(b.moved, lines - want) << "after reading all, round " << round << " n=" << n;
    }
    // Paging back line by line from the end visits every line in turn.
    viewer::TextSeekEnd(t.f);
    for (int32_t j = lines - 1; j >= 0; --j) {
      const Back b = BackLines(t.f, 1);
      ASSERT_EQ(b.pos, m.PosOf(j)) << "paging, round " << round;
      ASSERT_EQ(b.moved, 1);
      viewer::TextLoadAt(t.f, b.pos);
    }
    EXPECT_EQ(BackLines(t.f, 1).moved, 0);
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
std::vector<std::string> SplitForward(const std::string& bytes) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string line;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\0')
      line += bytes[i++];
    if (i < bytes.size()) {
      const char c = bytes[i++];
      if (i < bytes.size() && ((c == '\r' && bytes[i] == '\n') || (c == '\n' && bytes[i] == '\r')))
        ++i;
    }
    out.push_back(line.substr(0, 255));
  }
  return out;
}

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

// Moving back over arbitrary bytes gives the same result whatever the
// buffer size, as with a buffer larger than the file.
TEST(TextBackLinesModel, SameResultForEveryBufferSize) {
  TempDir dir;
  const std::string path = dir.File("bytes.txt");
  std::mt19937 rng(7);
  const char alphabet[] = {'\r', '\n', '\0', '\x1a', 'a', 'b', 'c'};
  std::uniform_int_distribution<int> len(1, 200), which(0, 6);
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const int n = len(rng);
    for (int i = 0; i < n; ++i) bytes += alphabet[which(rng)];
    WriteFile(path, bytes);
    std::vector<int32_t> starts{0};  // the positions the forward reader visits
    {
      OpenText t(path, 4096);
      while (!viewer::TextAtEnd(t.f)) {
        viewer::TextReadLine(t.f);
        starts.push_back(viewer::TextPos(t.f));
      }
    }
    auto results = [&](int32_t buf) {
      std::vector<Back> out;
      OpenText t(path, buf);
      for (uint16_t k : {uint16_t{1}, uint16_t{2}, uint16_t{5}}) {
        for (int32_t p : starts) {
          viewer::TextLoadAt(t.f, p);
          out.push_back(BackLines(t.f, k));
        }
        viewer::TextSeekEnd(t.f);
        out.push_back(BackLines(t.f, k));
      }
      return out;
    };
    const std::vector<Back> big = results(4096);
    for (int32_t buf : {1, 2, 3, 5, 8, 13, 16}) {
      const std::vector<Back> small = results(buf);
      ASSERT_EQ(small.size(), big.size());
      for (size_t i = 0; i < big.size(); ++i) {
        ASSERT_EQ(small[i].pos, big[i].pos) << "round " << round << " buffer " << buf << " #" << i;
        ASSERT_EQ(small[i].moved, big[i].moved)
            << "round " << round << " buffer " << buf << " #" << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Cost: one block read per buffer passed, never a read from the start.

std::string Lines(int count, int width) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += std::string(static_cast<size_t>(width), 'a' + i % 26) + "\r\n";
  return s;
}

uint64_t OpsOfBackLines(platform::TextFile& f, uint16_t n) {
  const uint64_t before = platform::FileOperationCount();
  int32_t moved = 0;
  viewer::TextBackLines(f, n, moved);
  return platform::FileOperationCount() - before;
}

TEST(TextBackLinesCost, IndependentOfTheFileSize) {
  TempDir dir;
  uint64_t firstOps = 0;
  for (int lines : {100, 1000, 20000}) {
    WriteFile(dir.File("big.txt"), Lines(lines, 38));  // 40 bytes a line
    OpenText t(dir.File("big.txt"), 64);
    viewer::TextSeekEnd(t.f);
    const uint64_t ops = OpsOfBackLines(t.f, 10);  // 400 bytes back
    EXPECT_EQ(viewer::TextPos(t.f), (lines - 10) * 40);
    if (firstOps == 0) firstOps = ops;
    EXPECT_EQ(ops, firstOps) << lines << " lines";
  }
}

TEST(TextBackLinesCost, OneBlockReadPerBufferPassed) {
  struct Case {
    int32_t buf;
    uint16_t lines;
  };
  const Case cases[] = {{64, 10}, {64, 50}, {100, 30}, {4096, 200}, {512, 300}};
  TempDir dir;
  WriteFile(dir.File("big.txt"), Lines(1000, 38));  // 40000 bytes
  for (const Case& c : cases) {
    OpenText t(dir.File("big.txt"), c.buf);
    viewer::TextSeekEnd(t.f);
    const uint64_t ops = OpsOfBackLines(t.f, c.lines);
    const int64_t passed = int64_t{c.lines} * 40;
    // The walk examines the lines passed and the CR LF in front of them.
    const int64_t blocks = (passed + 2 + c.buf - 1) / c.buf;
    // Each block is a seek and a read; besides them: the raw position, the
    // end test (position and size) and at most one block read to step over
    // the line end.
    EXPECT_LE(static_cast<int64_t>(ops), 2 * blocks + 3 + 2) << "buffer " << c.buf;
    EXPECT_GE(static_cast<int64_t>(ops), 2 * blocks) << "buffer " << c.buf;
    EXPECT_EQ(viewer::TextPos(t.f), 40000 - passed);
  }
}

}  // namespace
