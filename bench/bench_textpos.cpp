// bench_textpos [LINES]: writes a document of LINES lines (CR LF, 60 bytes a
// line) to a temporary file and pages through it with a 4096-byte buffer as
// the document viewer does: forward line by line, then backward a screen at
// a time from the end. Prints lines per second and file operations per
// screen moved back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "viewer/textpos.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string dir = platform::GetEnv("TMPDIR").value_or("/tmp");
  const std::string path = dir + "/tolupd-bench-textpos.txt";

  std::string doc;
  for (int i = 0; i < lines; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(58, '.');
    doc += line + "\r\n";
  }
  const platform::FileHandle h = platform::FileCreate(path);
  platform::FileWrite(h, doc.data(), static_cast<int64_t>(doc.size()));
  platform::FileClose(h);
  if (platform::IoResult() != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }

  platform::TextFile f;
  platform::TextSetBuffer(f, 4096);
  platform::TextReset(f, path);
  platform::IoCheck();

  Clock::time_point start = Clock::now();
  int read = 0;
  while (!viewer::TextAtEnd(f)) {
    viewer::TextReadLine(f);
    ++read;
  }
  const double forward = Seconds(start);

  constexpr uint16_t kScreen = 23;
  viewer::TextSeekEnd(f);
  const uint64_t ops = platform::FileOperationCount();
  start = Clock::now();
  int screens = 0;
  int32_t moved = 0;
  do {
    viewer::TextBackLines(f, kScreen, moved);
    ++screens;
  } while (moved == kScreen);
  const double backward = Seconds(start);
  const double opsPerScreen = static_cast<double>(platform::FileOperationCount() - ops) / screens;

  platform::TextClose(f);
  platform::FileErase(path);
  platform::IoResult();

  std::printf("document: %d lines, %.1f MB\n", lines, doc.size() / 1e6);
  std::printf("forward:  %.0f lines/s\n", read / forward);
  std::printf("backward: %.0f lines/s, %.2f file operations per %d-line screen\n",
              (static_cast<double>(screens - 1) * kScreen + moved) / backward, opsPerScreen,
              kScreen);
  return 0;
}
