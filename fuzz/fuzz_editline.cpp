// Fuzz target: the input line with any picture, value, field and keys.
//
// Invariant: EditLine returns (the script ends in Esc keys, which end any
// edit), the value it leaves has at most maxLen characters, and no cell of
// the screen outside the field (row `row`, columns col .. col + width - 1,
// a field that fits its row) differs from what it held before the edit.
// The picture is always maxLen characters long (another length is the
// caller's definition fault, which ends the program by design).
// Input: maxLen, col, width, row, exit-key bytes, the picture (placeholders
// and literals), the value, then the keys (0 introduces a scan code).
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "tui/charset.h"
#include "tui/editline.h"
#include "tui/screen.h"

namespace {

constexpr char kPictureChars[] = "XUAKLFGZH897MSND-/:.( )x#";

platform::MemoryDevice* device = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  device = &platform::UseMemoryConsole(80, 25);
  tui::InitToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t maxLen = static_cast<uint8_t>(1 + in.Byte() % 80);
  // The field lies inside its row: text written past the right edge goes on
  // in the next row of the buffer by design (the screen buffer is flat).
  const uint8_t col = static_cast<uint8_t>(1 + in.Byte() % 80);
  const uint8_t width = static_cast<uint8_t>(1 + in.Byte() % (81 - col));
  const uint8_t row = static_cast<uint8_t>(1 + in.Byte() % 25);
  tui::CharSet exitKeys;
  for (int i = in.Byte() % 4; i > 0; --i) exitKeys.set(in.Byte());

  std::string picture;
  if (in.Byte() & 1) {  // an empty picture stands for maxLen times "X"
    for (int i = 0; i < maxLen; ++i) {
      const uint8_t b = in.Byte();
      picture += b < 200 ? kPictureChars[b % (sizeof kPictureChars - 1)] : static_cast<char>(b);
    }
  }
  std::string value = in.Text();

  device->ClearKeys();
  device->sleptMs = 0;  // the device lives across runs; its counters must not overflow
  device->keyWaits = 0;
  device->fullRefreshes = device->partialRefreshes = 0;
  while (!in.Empty()) {
    const uint8_t b = in.Byte();
    device->PushKey(b == 0 ? keys::Ext(in.Byte()) : b);
  }

  platform::Console& con = platform::TheConsole();
  for (size_t i = 0; i < con.CellCount(); ++i)
    con.Cells()[i] = platform::MakeCell(static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(i));
  const std::vector<platform::Cell> before(con.Cells(), con.Cells() + con.CellCount());

  uint8_t exitKey = 0;
  tui::EditLine(value, maxLen, width, col, row, exitKeys, exitKey, picture);

  FUZZ_CHECK(value.size() <= maxLen);
  for (int r = 1; r <= con.Height(); ++r)
    for (int c = 1; c <= con.Width(); ++c) {
      const bool inField = r == row && c >= col && c < col + width;
      const size_t at = static_cast<size_t>(r - 1) * 80 + static_cast<size_t>(c - 1);
      if (!inField && con.At(c, r) != before[at]) {
        std::fprintf(stderr, "cell (%d, %d) changed; field at (%d, %d) width %d, maxLen %d\n", c, r,
                     col, row, width, maxLen);
        FUZZ_CHECK(!"nothing drawn outside the field");
      }
    }
  return 0;
}
