// The viewer's block scan against a model that reads the document line by
// line: the same matching line, chunk start and line number, the same line
// count when nothing matches; with matches and line ends across block
// boundaries, Ctrl-Z, form feeds and help indents, and the scan paused and
// resumed at line limits.
#include "viewer/docscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/io_result.h"
#include "support/scratch.h"

namespace {

using viewer::ChunkScan;

constexpr size_t kBlock = ChunkScan::kBlock;

struct Result {
  bool hit = false;
  int32_t chunkStart = 0;
  int index = 0;
  int64_t lines = 0;  // lines passed (all of them when nothing matched)
  bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Result& r) {
  return os << (r.hit ? "hit" : "none") << " chunk start " << r.chunkStart << " line " << r.index
            << " lines passed " << r.lines;
}

char Up(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The model: lines as reading forward gives them, kept as the viewer
// keeps them (80 characters; a form feed makes 78 "="; a help indent of
// four spaces goes unless the line holds byte 178), then compared in upper
// case (a to z only).
Result Model(const std::string& doc, int32_t from, int chunk, const std::string& upper, bool help) {
  Result r;
  size_t p = static_cast<size_t>(from);
  int inChunk = 0;
  int32_t chunkStart = from;
  auto isEnd = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  while (p < doc.size() && doc[p] != '\x1a') {
    if (inChunk == chunk) {
      inChunk = 0;
      chunkStart = static_cast<int32_t>(p);
    }
    size_t e = p;
    while (e < doc.size() && !isEnd(doc[e])) ++e;
    std::string line = doc.substr(p, std::min<size_t>(e - p, 80));
    if (line.find('\f') != std::string::npos)
      line.assign(78, '=');
    else if (help && line.rfind("    ", 0) == 0 && line.find('\xB2') == std::string::npos)
      line.erase(0, 4);
    std::transform(line.begin(), line.end(), line.begin(), Up);
    if (line.find(upper) != std::string::npos) return {true, chunkStart, inChunk + 1, r.lines};
    ++r.lines;
    ++inChunk;
    if (e < doc.size()) {
      const char c = doc[e++];
      if (e < doc.size() && ((c == '\r' && doc[e] == '\n') || (c == '\n' && doc[e] == '\r'))) ++e;
    }
    p = e;
  }
  return r;
}

// Scan(): the scan over the file, paused every `step` lines (0: never).
Result Scan(const std::string& path, int32_t from, int chunk, const std::string& upper, bool help,
            int step) {
  const platform::FileHandle h = platform::FileOpen(path, platform::OpenMode::Read);
  EXPECT_EQ(platform::IoResult(), 0);
  Result r;
  {
    ChunkScan scan(h, from, chunk, upper, help);
    for (;;) {
      const auto status = scan.Scan(step == 0 ? INT64_MAX : scan.Lines() + step);
      if (status == ChunkScan::Status::Paused) continue;
      r.hit = status == ChunkScan::Status::Hit;
      if (r.hit) {
        r.chunkStart = scan.HitChunkStart();
        r.index = scan.HitIndex();
      }
      r.lines = scan.Lines();
      break;
    }
  }
  platform::FileClose(h);
  platform::IoResult();
  return r;
}

// Filler(): lines of letters ("x" repeated) ended by `eol`, up to exactly
// `size` bytes (the last line cut to fit, still ended).
std::string Filler(size_t size, const std::string& eol = "\r\n") {
  std::string s;
  while (s.size() < size) {
    std::string line(37, 'x');
    line += eol;
    line.resize(std::min(line.size(), size - s.size()));
    if (line.size() >= eol.size()) line.replace(line.size() - eol.size(), eol.size(), eol);
    s += line;
  }
  return s;
}

struct Case {
  const char* name;
  std::string doc;
  std::string upper;
  bool help;
  bool hit;  // what the model must say too
};

TEST(ChunkScan, Cases) {
  const std::string end = std::to_string(kBlock);
  std::vector<Case> cases = {
      // The text starts three bytes before the first block ends.
      {"match across the block end", Filler(kBlock - 3) + "neEDLe here\r\n", "NEEDLE", false, true},
      {"match in a line begun in the block before",
       Filler(kBlock - 40) + std::string(30, 'y') + "abc" + std::string(20, 'y') + "needle\r\n",
       "NEEDLE", false, true},
      // Past the 80 stored characters the text does not count.
      {"match beyond the stored characters", std::string(81, 'y') + "needle\r\nz\r\n", "NEEDLE",
       false, false},
      {"match beyond the stored characters across the block end",
       Filler(kBlock - 60) + std::string(85, 'y') + "needle\r\n", "NEEDLE", false, false},
      // Only a to z change case: "@[\\]^" are not the upper case of "`{|}~",
      // nor is 0xC4 that of 0xE4.
      {"only ASCII letters fold", "`{|}~ \xE4\xE4\r\n", "@[\\]^", false, false},
      {"non-letters are not folded", "x \xE4\xE4 y\r\n", "\xC4\xC4", false, false},
      {"letters fold", Filler(3 * kBlock) + "ZyXwV\r\n", "ZYXWV", false, true},
      {"match on the last line without a line end", Filler(kBlock + 77, "\n") + "the END",
       "THE END", false, true},
      {"match at the last byte", Filler(2 * kBlock - 1) + "Q", "Q", false, true},
      {"match at the last byte of a block", Filler(kBlock - 1, "\n") + "Q" + Filler(99) + "Q", "Q",
       false, true},
      {"runs of empty lines before the match",
       std::string(70000, '\n') + std::string(30000, '\r') +
           [] {
             std::string s;
             for (int i = 0; i < 40000; ++i) s += "\r\n";
             return s;
           }() +
           "hit\r\n",
       "HIT", false, true},
      // The first byte of a line end pair is the last byte of a block.
      {"CR LF split across blocks", Filler(kBlock - 2, "\n") + "y\r\n\r\n\n\rfind me", "FIND",
       false, true},
      {"LF CR split across blocks", Filler(kBlock - 2, "\r") + "y\n\r\n\r\rfind me", "FIND", false,
       true},
      {"Ctrl-Z at a line start ends the document",
       Filler(5000) + "\x1a"
                      "after\r\nneedle\r\n",
       "NEEDLE", false, false},
      {"Ctrl-Z at a line start at a block start",
       Filler(kBlock) + "\x1a"
                        "needle\r\n",
       "NEEDLE", false, false},
      {"Ctrl-Z inside a line is a character",
       Filler(kBlock - 2) + "a\x1a"
                            "needle\r\n",
       "NEEDLE", false, true},
      {"a form-feed line shows as equals signs", Filler(9000) + "page\fbreak\r\n", "====", false,
       true},
      {"a form-feed line holds no other text", Filler(9000) + "page\fneedle\r\n", "NEEDLE", false,
       false},
      {"help indent goes before the comparison", "    needle\r\n", "    NEEDLE", true, false},
      {"help indent stays beside byte 178", "    needle\xB2\r\n", "    NEEDLE", true, true},
      {"a text with a line end never matches", "ab\r\ncd\r\n", "B\r\nC", false, false},
      {"NUL ends a line", Filler(kBlock - 2) + "ne\0edle\0needle" + std::string(1, '\0'), "NEEDLE",
       false, true},
  };
  cases.back().doc = Filler(kBlock - 2) + std::string("ne\0edle\0needle\0", 15);
  test_support::ScratchDir dir("tolupd-docscan-");
  const std::string path = dir.File("doc.txt");
  for (const Case& c : cases) {
    test_support::WriteFile(path, c.doc);
    for (int chunk : {1, 3, 110, 250}) {
      const Result want = Model(c.doc, 0, chunk, c.upper, c.help);
      ASSERT_EQ(want.hit, c.hit) << c.name;
      for (int step : {0, 1, 10, 7919})
        EXPECT_EQ(Scan(path, 0, chunk, c.upper, c.help, step), want)
            << c.name << ", chunks of " << chunk << ", paused every " << step << " lines";
    }
  }
}

// Random documents of about three blocks, with a text planted near the
// block ends or not at all, scanned from random line starts.
TEST(ChunkScan, RandomDocumentsMatchTheModel) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> pick(0, 999);
  const std::string kEnds[] = {"\r\n", "\n", "\r", "\n\r", std::string(1, '\0')};
  const char kBytes[] = "abcdeNnEeDdLl  {}@[`\xE4\xC4\xB2\x1a\f=";
  test_support::ScratchDir dir("tolupd-docscan-");
  const std::string path = dir.File("doc.txt");
  for (int round = 0; round < 40; ++round) {
    std::string doc;
    std::vector<int32_t> starts;
    const size_t size = 2 * kBlock + static_cast<size_t>(pick(rng)) * 100;
    while (doc.size() < size) {
      starts.push_back(static_cast<int32_t>(doc.size()));
      const int roll = pick(rng);
      const int len = roll < 200 ? 0 : roll < 230 ? 80 + pick(rng) % 300 : pick(rng) % 90;
      if (roll % 7 == 0) doc += "    ";
      for (int i = 0; i < len; ++i) {
        const int r = pick(rng);
        // Ctrl-Z and form feeds now and then, never at a line start.
        char ch = kBytes[r % (sizeof kBytes - 1)];
        if ((ch == '\x1a' || ch == '\f') && (i == 0 || r > 30)) ch = 'x';
        doc += ch;
      }
      doc += roll % 11 == 0 ? kEnds[pick(rng) % 5] : kEnds[round % 5];
    }
    // The text, or a near miss, just before a block end.
    const size_t at = (round % 2 + 1) * kBlock - static_cast<size_t>(pick(rng) % 12);
    doc.replace(at, 6, round % 4 == 3 ? "neeDLx" : "neeDLe");
    if (round % 9 == 0) doc.push_back('\x1a');
    test_support::WriteFile(path, doc);
    for (const std::string upper : {"NEEDLE", "DL", "E", "====", "\xE4\xB2", "{@"}) {
      const int32_t from = starts[static_cast<size_t>(pick(rng)) % (starts.size() / 2)];
      const int chunk = 1 + pick(rng) % 120;
      const bool help = pick(rng) % 2 == 0;
      const Result want = Model(doc, from, chunk, upper, help);
      for (int step : {0, 13})
        ASSERT_EQ(Scan(path, from, chunk, upper, help, step), want)
            << "round " << round << " text " << testing::PrintToString(upper) << " from " << from
            << " chunks of " << chunk << (help ? " help" : "") << " step " << step;
    }
  }
}

// Only a to z change: every byte, at every alignment, for lengths that
// leave a tail after the wide steps.
TEST(FoldUpper, OnlyTheLettersAToZ) {
  std::vector<uint8_t> all(256 + 64);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7 + i / 256);
  for (size_t offset = 0; offset < 17; ++offset) {
    for (size_t len : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{255},
                       all.size() - offset}) {
      std::vector<uint8_t> got = all;
      viewer::FoldUpper(got.data() + offset, len);
      for (size_t i = 0; i < all.size(); ++i) {
        const uint8_t c = all[i];
        const bool inside = i >= offset && i < offset + len;
        const uint8_t want = inside && c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
        ASSERT_EQ(got[i], want) << "byte " << int{c} << " offset " << offset << " length " << len;
      }
    }
  }
}

}  // namespace
