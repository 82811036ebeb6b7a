// The document viewer: shows a text document in a framed window above the
// status line; pages and scrolls through it, finds a text (letters a to z
// without regard to case) and prints it. Only one chunk of five pages of
// lines is held; earlier and later chunks are reached with the positioning
// operations of textpos.h, never by reading from the start.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/textfile.h"
#include "viewer/docscan.h"

namespace viewer {

// Colours of the viewer.
inline constexpr uint8_t kViewFrameColor = 0x1E;  // frame and background
inline constexpr uint8_t kViewTitleColor = 0x1E;
inline constexpr uint8_t kViewTextColor = 0x1F;   // document lines
inline constexpr uint8_t kViewMatchColor = 0x71;  // the line of the last match

// Lines of a chunk: five pages. On screens up to 53 rows that is at most
// 250 lines; taller screens get a store of five of their pages, so paging
// by three and five pages works there as it does on smaller screens.
inline constexpr int kPagesPerChunk = 5;
// The key help on the status line.
inline constexpr std::string_view kViewKeyHelp =
    "~F~-find ~F3~-again ~P~-print document ~Esc~-exit";

// ViewText(): runs the viewer on `document` (open for reading) from byte
// startPos until Esc, with `title` in the window's top border. In helpMode
// lines that begin with four spaces and hold no byte 178 lose those spaces.
// Keys: Down/Up one line, PgDn/Enter/space and PgUp one page, Home the
// start of the file, End its last page, F find, F3 find again, P print to
// the printer device (nothing when there is none), Alt-Z the command shell,
// Esc leaves. A document with no line at startPos shows "There is nothing
// to display". The screen and row centring are as before afterwards; the
// document keeps its own buffer and reads on from where the viewer left it.
// Read failures raise platform::IoFailure.
void ViewText(platform::TextFile& document, int32_t startPos, std::string_view title,
              bool helpMode);

}  // namespace viewer
