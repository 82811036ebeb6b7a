#include "tui/statusline.h"

#include <string>

#include "base/strutil.h"
#include "platform/console.h"
#include "tui/screen.h"

namespace tui {

void StatusLine(std::string_view text, uint8_t normal, uint8_t high) {
  const ScopedCentring onTheScreen(ScopedCentring::kBoth);

  std::string line;
  bool inHigh = false;
  for (char ch : text) {
    if (ch == '~') {
      inHigh = !inHigh;
      line += kColorSwitch;
      line += static_cast<char>(inHigh ? high : normal);
    } else {
      line += ch;
    }
    if (line.size() >= platform::kMaxText) break;
  }
  const auto& con = platform::TheConsole();
  PutText(1, static_cast<uint8_t>(con.Height()), normal, static_cast<uint8_t>(con.Width()),
          platform::Cap255(line));
  // Drawn again on the new last row when the screen changes size.
  NoteStatusLine([kept = std::string(text), normal, high] { StatusLine(kept, normal, high); });
}

}  // namespace tui
