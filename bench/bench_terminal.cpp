// Bytes (and time) the terminal renderer spends on three typical refreshes
// of an 80 x 25 screen: the first full draw of the start screen, a menu move
// and popping a message box.
#ifndef _WIN32
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/posix/terminal_render.h"

namespace {

using platform::Cell;
using platform::MakeCell;

constexpr int kW = 80, kH = 25;

struct Screen {
  std::vector<Cell> cells = std::vector<Cell>(kW * kH, MakeCell(' ', 0x07));
  void Put(int col, int row, const std::string& bytes, uint8_t attr) {
    for (size_t i = 0; i < bytes.size() && col - 1 + static_cast<int>(i) < kW; ++i)
      cells[(row - 1) * kW + col - 1 + i] = MakeCell(static_cast<uint8_t>(bytes[i]), attr);
  }
  void Recolour(int col, int row, int n, uint8_t attr) {
    for (int i = 0; i < n; ++i) {
      Cell& c = cells[(row - 1) * kW + col - 1 + i];
      c = MakeCell(platform::CellChar(c), attr);
    }
  }
  platform::Frame Frame() const {
    return {cells.data(), kW, kH, 1, 1, platform::CursorShape::Hidden, true};
  }
};

std::string Rep(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

// The start screen: shade fill, the header box in 0x71, the double line
// and the blank status row at the bottom, a menu of seven items.
Screen StartScreen() {
  Screen s;
  for (int r = 1; r <= kH; ++r) s.Put(1, r, Rep('\xB1', kW), 0x07);
  s.Put(1, 1, "\xD5" + Rep('\xCD', kW - 2) + "\xB8", 0x71);
  s.Put(1, 2, "\xB3" + Rep(' ', kW - 2) + "\xB3", 0x71);
  s.Put(1, 3, "\xB3" + Rep(' ', kW - 2) + "\xB3", 0x71);
  s.Put(1, 4, "\xD4" + Rep('\xCD', kW - 2) + "\xBE", 0x71);
  s.Put(3, 2, " UPDATE TOLVEN version 4.33 to version 6.01", 0x70);
  s.Put(3, 3, " Upgrade utility for the configuration files", 0x70);
  s.Put(1, kH - 1, Rep('\xCD', kW), 0x01);
  s.Put(1, kH, Rep(' ', kW), 0x01);
  for (int i = 0; i < 7; ++i)
    s.Put(26, 9 + i, "  Convert item number " + std::to_string(i) + "    ", 0x07);
  s.Recolour(26, 9, 28, 0x71);
  return s;
}

struct Result {
  size_t bytes;
  double micros;
};

// Renders `to` after `from` (nothing: the first draw) on fresh renderers,
// `runs` times; the time is that of the render of `to` alone.
Result Measure(const Screen* from, const Screen& to, int runs) {
  size_t bytes = 0;
  std::chrono::duration<double, std::micro> total{0};
  for (int i = 0; i < runs; ++i) {
    platform::TerminalRenderer r;
    if (from != nullptr) r.Render(from->Frame());
    const auto t0 = std::chrono::steady_clock::now();
    bytes = r.Render(to.Frame()).size();
    total += std::chrono::steady_clock::now() - t0;
  }
  return {bytes, total.count() / runs};
}

}  // namespace

int main() {
  const Screen start = StartScreen();

  Screen moved = start;
  moved.Recolour(26, 9, 28, 0x07);
  moved.Recolour(26, 10, 28, 0x71);
  moved.Put(1, kH, " Converts the hatch entries to the new layout" + Rep(' ', 40), 0x07);

  Screen boxed = start;
  for (int r = 9; r < 17; ++r) boxed.Put(21, r, Rep(' ', 40), 0x70);
  boxed.Put(21, 9, "\xDA" + Rep('\xC4', 38) + "\xBF", 0x70);
  boxed.Put(21, 16, "\xC0" + Rep('\xC4', 38) + "\xD9", 0x70);
  boxed.Put(25, 11, "HATCH.TVN converted.", 0x70);
  boxed.Put(37, 14, "   OK   ", 0x1E);

  const int runs = 2000;
  const Result full = Measure(nullptr, start, runs);
  const Result menu = Measure(&start, moved, runs);
  const Result pop = Measure(&boxed, start, runs);  // measured from the box back

  std::printf("terminal renderer, 80x25 screen: bytes written and time per refresh\n");
  std::printf("  %-40s %6zu bytes %8.1f us\n", "first full draw of the start screen", full.bytes,
              full.micros);
  std::printf("  %-40s %6zu bytes %8.1f us\n", "menu move (2 x 28 cells + status line)", menu.bytes,
              menu.micros);
  std::printf("  %-40s %6zu bytes %8.1f us\n", "pop a 40x8 message box", pop.bytes, pop.micros);
  return 0;
}
#else
#include <cstdio>
int main() {
  std::printf("the terminal renderer is not built on this platform\n");
  return 0;
}
#endif
