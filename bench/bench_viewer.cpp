// Benchmark of the document viewer on a large generated text: the time and
// the bytes read from the file for End, Home, PgDn, PgUp from the end and a
// search that finds nothing, with the search's throughput beside that of
// `grep -c -i` on the same file.
//
//   bench_viewer [size-in-bytes] [file]      (default 1 GiB, /tmp/bench_viewer.txt)
//
// Bytes read are the process's read() byte count (rchar in /proc/self/io).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/iores.h"
#include "platform/keys.h"
#include "platform/textfile.h"
#include "tui/frame.h"
#include "tui/screen.h"
#include "viewer/viewtext.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t RawBytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// The bytes read so far, less what reading the counter itself costs.
uint64_t BytesReadSoFar() {
  static const uint64_t cost = [] {
    const uint64_t a = RawBytesRead();
    return RawBytesRead() - a;
  }();
  static uint64_t reads = 0;
  return RawBytesRead() - cost * ++reads;
}

// Notes the time and the bytes read at every key wait; keys come only when
// the viewer waits (never as type-ahead that a search would read).
class TimingDevice : public platform::MemoryDevice {
 public:
  struct Mark {
    Clock::time_point at;
    uint64_t bytes;
  };
  TimingDevice() : MemoryDevice(80, 25) {}
  bool KeyAvailable() override { return slept_ && MemoryDevice::KeyAvailable(); }
  void Sleep(int ms) override {
    MemoryDevice::Sleep(ms);
    slept_ = true;
  }
  int ReadKey(const platform::Frame& frame) override {
    marks.push_back({Clock::now(), BytesReadSoFar()});
    slept_ = false;
    return MemoryDevice::ReadKey(frame);
  }
  std::vector<Mark> marks;

 private:
  bool slept_ = false;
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

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : (1ull << 30);
  const std::string path = argc > 2 ? argv[2] : "/tmp/bench_viewer.txt";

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
  };
  for (const auto& s : steps)
    for (int k : s.keys) dev.PushKey(k);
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
  std::printf("%-20s %12s %16s\n", "operation", "time (ms)", "bytes read");
  std::printf("%-20s %12.3f %16llu\n", "open, first page", Seconds(dev.marks[0].at - t0) * 1e3,
              static_cast<unsigned long long>(dev.marks[0].bytes - b0));
  size_t mark = 0;
  double searchSeconds = 0;
  uint64_t searchBytes = 0;
  for (const auto& s : steps) {
    const size_t from = mark + s.keys.size() - 1;  // the wait for the step's last key
    const size_t to = mark + s.keys.size();
    const double secs = Seconds(dev.marks[to].at - dev.marks[from].at);
    const uint64_t bytes = dev.marks[to].bytes - dev.marks[from].bytes;
    std::printf("%-20s %12.3f %16llu\n", s.name, secs * 1e3,
                static_cast<unsigned long long>(bytes));
    searchSeconds = secs;
    searchBytes = bytes;
    mark = to;
  }

  const std::string cmd = "grep -c -i QXZQJ '" + path + "' >/dev/null";
  const auto c0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  const double grepSeconds = Seconds(Clock::now() - c0);
  const double mb = static_cast<double>(size) / (1 << 20);
  std::printf("search throughput: %.1f MiB/s (read %.2f times the file)\n", mb / searchSeconds,
              static_cast<double>(searchBytes) / static_cast<double>(size));
  std::printf("grep -c -i:        %.1f MiB/s (%s)\n", mb / grepSeconds,
              rc == 256 ? "no match" : "unexpected exit");
  std::printf("viewer search / grep throughput: %.3f\n", grepSeconds / searchSeconds);
  std::remove(path.c_str());
  return 0;
}
