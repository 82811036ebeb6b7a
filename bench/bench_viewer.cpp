// Benchmark of the document viewer on a large generated text: the time and
// the bytes read from the file for End, Home, PgDn, PgUp from the end and
// three searches that find nothing, each followed by `LC_ALL=C grep -c -i`
// of the same text in the same file, with the median ratio of the two and
// the key checks of each search; then the block reads of TextBackLines
// over a million empty CR LF lines.
//
//   bench_viewer [size-in-bytes]      (default 1 GiB)
//
// The files are written to a new directory under the system's temporary
// folder, removed at the end. Bytes read are the process's read() byte
// count and block reads its read() calls (rchar, syscr in /proc/self/io).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "platform/textfile.h"
#include "tui/frame.h"
#include "tui/screen.h"
#include "viewer/textpos.h"
#include "viewer/viewtext.h"

namespace {

using Clock = std::chrono::steady_clock;

struct IoCount {
  uint64_t bytes = 0;
  uint64_t reads = 0;
};

IoCount RawIo() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  IoCount c;
  while (io >> key >> value) {
    if (key == "rchar:") c.bytes = value;
    if (key == "syscr:") c.reads = value;
  }
  return c;
}

// The reads so far, less what reading the counters themselves costs.
IoCount IoSoFar() {
  static const IoCount cost = [] {
    const IoCount a = RawIo();
    const IoCount b = RawIo();
    return IoCount{b.bytes - a.bytes, b.reads - a.reads};
  }();
  static uint64_t asked = 0;
  const IoCount now = RawIo();
  ++asked;
  return {now.bytes - cost.bytes * asked, now.reads - cost.reads * asked};
}

uint64_t BytesReadSoFar() {
  return IoSoFar().bytes;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The grep runs, between the viewer's searches.
struct GrepRuns {
  std::string path;
  std::vector<double> seconds;
  bool allMissed = true;
  void Run() {
    const std::string cmd = "LC_ALL=C grep -c -i QXZQJ '" + path + "' >/dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    seconds.push_back(Seconds(std::chrono::steady_clock::now() - t0));
    allMissed = allMissed && rc == 256;
  }
};

// Notes the time, the bytes read and the key checks at every key wait;
// keys come only when the viewer waits (never as type-ahead that a search
// would read). At the waits named in grepAt, grep runs before the viewer
// goes on, outside the times measured.
class TimingDevice : public platform::MemoryDevice {
 public:
  struct Mark {
    Clock::time_point at;       // the wait began
    Clock::time_point resumed;  // the viewer goes on
    uint64_t bytes;
    uint64_t keyChecks;
  };
  TimingDevice() : MemoryDevice(80, 25) {}
  bool KeyAvailable() override {
    ++keyChecks_;
    return slept_ && MemoryDevice::KeyAvailable();
  }
  void Sleep(int ms) override {
    MemoryDevice::Sleep(ms);
    slept_ = true;
  }
  int ReadKey(const platform::Frame& frame) override {
    Mark m{Clock::now(), {}, BytesReadSoFar(), keyChecks_};
    if (std::find(grepAt.begin(), grepAt.end(), marks.size()) != grepAt.end()) grep->Run();
    m.resumed = Clock::now();
    marks.push_back(m);
    slept_ = false;
    return MemoryDevice::ReadKey(frame);
  }
  std::vector<Mark> marks;
  std::vector<size_t> grepAt;
  GrepRuns* grep = nullptr;

 private:
  bool slept_ = false;
  uint64_t keyChecks_ = 0;
};

// Lines of varied length (0 to 150 characters), about one in three ending
// in LF alone and the others in CR LF.
void Generate(const std::string& path, uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  uint32_t seed = 2024;
  uint64_t written = 0;
  uint64_t n = 0;
  while (written < size) {
    block.clear();
    while (block.size() < (1u << 20)) {
      seed = seed * 1664525u + 1013904223u;
      const size_t len = (seed >> 9) % 151;
      block += "line ";
      block += std::to_string(++n);
      for (size_t i = block.size() % 7; i < len; ++i)
        block += static_cast<char>('a' + (i * 7 + n) % 26);
      block += ((seed >> 3) % 3 == 0) ? "\n" : "\r\n";
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
}

// A new directory under the system's temporary folder.
std::filesystem::path MakeTempDir() {
  std::random_device random;
  std::filesystem::path dir;
  do {
    dir = std::filesystem::temp_directory_path() /
          ("tolupd-bench-viewer-" + std::to_string(random() % 1000000000u));
  } while (!std::filesystem::create_directory(dir));
  return dir;
}

// Going back over a million empty CR LF lines (after one line of text)
// with a 4096-byte buffer: End (the last 109 lines, from the end of the
// file), then the largest steps back (65535 lines each, each from where the
// last one left) to the start of the file. Prints the block reads against
// the buffers passed.
void BackOverEmptyLines(const std::filesystem::path& dir) {
  const std::string path = (dir / "empty.txt").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "text\r\n";
    std::string pairs;
    for (int i = 0; i < 1000; ++i) pairs += "\r\n";
    for (int i = 0; i < 1000; ++i) out << pairs;
  }
  constexpr int32_t kBuffer = 4096;
  platform::TextFile f;
  platform::TextSetBuffer(f, kBuffer);
  platform::TextReset(f, path);
  platform::IoCheck();
  int32_t moved = 0;
  viewer::TextSeekEnd(f);
  const int32_t endPos = viewer::TextPos(f);
  IoCount before = IoSoFar();
  viewer::TextBackLines(f, 109, moved);
  IoCount after = IoSoFar();
  std::printf(
      "End: TextBackLines(109) from the end of a million empty lines: %llu block reads "
      "for %.2f buffers passed\n",
      static_cast<unsigned long long>(after.reads - before.reads),
      static_cast<double>(endPos - viewer::TextPos(f)) / kBuffer);
  const int32_t from = viewer::TextPos(f);
  int calls = 0;
  before = IoSoFar();
  const auto t0 = Clock::now();
  do {
    viewer::TextBackLines(f, 65535, moved);
    ++calls;
  } while (moved == 65535);
  const double secs = Seconds(Clock::now() - t0);
  after = IoSoFar();
  const double passed = static_cast<double>(from - viewer::TextPos(f)) / kBuffer;
  std::printf(
      "then TextBackLines(65535) x %d to the start: %llu block reads for %.1f buffers "
      "passed (%.2f per buffer passed), %.3f s\n",
      calls, static_cast<unsigned long long>(after.reads - before.reads), passed,
      static_cast<double>(after.reads - before.reads) / passed, secs);
  platform::TextClose(f);
  platform::IoResult();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : (1ull << 30);
  const std::filesystem::path dir = MakeTempDir();
  const std::string path = (dir / "document.txt").string();

  const auto g0 = Clock::now();
  Generate(path, size);
  std::printf("generated %s: %llu bytes in %.2f s\n", path.c_str(),
              static_cast<unsigned long long>(size), Seconds(Clock::now() - g0));

  auto owned = std::make_unique<TimingDevice>();
  TimingDevice& dev = *owned;
  platform::TheConsole().Attach(std::move(owned));
  tui::InitToolkit();
  tui::SelectBoxCharsFor(1252);

  using keys::Ext;
  struct Step {
    const char* name;
    std::vector<int> keys;
  };
  // The search text occurs nowhere: the generated lines hold only "line",
  // digits and letters in a fixed stride.
  const std::vector<Step> steps = {
      {"End", {Ext(keys::kEnd)}},
      {"Home", {Ext(keys::kHome)}},
      {"PgDn", {Ext(keys::kPgDn)}},
      {"End (again)", {Ext(keys::kEnd)}},
      {"PgUp from the end", {Ext(keys::kPgUp)}},
      {"PgUp 2", {Ext(keys::kPgUp)}},
      {"PgUp 3", {Ext(keys::kPgUp)}},
      {"PgUp 4", {Ext(keys::kPgUp)}},
      {"PgUp 5 (new chunk)", {Ext(keys::kPgUp)}},
      {"PgUp 6", {Ext(keys::kPgUp)}},
      {"Home (again)", {Ext(keys::kHome)}},
      {"search, not found", {'f', 'Q', 'X', 'Z', 'Q', 'J', 13}},
      {"search again", {13, Ext(keys::kF3)}},  // Enter closes "Text not found"
      {"search again", {13, Ext(keys::kF3)}},
  };
  GrepRuns grep{path, {}, true};
  dev.grep = &grep;
  size_t wait = 0;  // wait 0 shows the first page; each key ends one
  for (const auto& s : steps) {
    for (int k : s.keys) dev.PushKey(k);
    wait += s.keys.size();
    // grep runs at the wait after a search ("Text not found").
    if (s.name[0] == 's') dev.grepAt.push_back(wait);
  }
  dev.PushKey(13);  // closes "Text not found"
  dev.PushKey(27);  // leaves the viewer

  platform::TextFile doc;
  platform::TextReset(doc, path);
  if (platform::IoResult() != 0) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  const uint64_t b0 = BytesReadSoFar();
  const auto t0 = Clock::now();
  viewer::ViewText(doc, 0, "Bench", false);
  platform::TextClose(doc);

  // Mark 0 is the first page; each step ends at the wait after its last key.
  std::printf("%-20s %12s %16s %11s\n", "operation", "time (ms)", "bytes read", "key checks");
  std::printf("%-20s %12.3f %16llu\n", "open, first page", Seconds(dev.marks[0].at - t0) * 1e3,
              static_cast<unsigned long long>(dev.marks[0].bytes - b0));
  size_t mark = 0;
  std::vector<double> searches;
  for (const auto& s : steps) {
    const size_t from = mark + s.keys.size() - 1;  // the wait for the step's last key
    const size_t to = mark + s.keys.size();
    const double secs = Seconds(dev.marks[to].at - dev.marks[from].resumed);
    const uint64_t bytes = dev.marks[to].bytes - dev.marks[from].bytes;
    const uint64_t checks = dev.marks[to].keyChecks - dev.marks[from].keyChecks;
    std::printf("%-20s %12.3f %16llu %11llu\n", s.name, secs * 1e3,
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(checks));
    if (s.name[0] == 's') searches.push_back(secs);
    mark = to;
  }

  const double mb = static_cast<double>(size) / (1 << 20);
  std::vector<double> ratios;
  for (size_t i = 0; i < searches.size() && i < grep.seconds.size(); ++i) {
    std::printf("search %zu: viewer %.1f MiB/s, grep %.1f MiB/s, ratio %.3f\n", i + 1,
                mb / searches[i], mb / grep.seconds[i], grep.seconds[i] / searches[i]);
    ratios.push_back(grep.seconds[i] / searches[i]);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("grep: %s\n", grep.allMissed ? "no match" : "unexpected exit");
  if (!ratios.empty())
    std::printf("viewer search / LC_ALL=C grep -c -i speed, median: %.3f\n",
                ratios[ratios.size() / 2]);
  std::filesystem::remove(path);

  BackOverEmptyLines(dir);
  std::filesystem::remove_all(dir);
  return 0;
}
