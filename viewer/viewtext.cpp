#include "viewer/viewtext.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/strutil.h"
#include "platform/checked_io.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "tui/charset.h"
#include "tui/inputfield.h"
#include "tui/keyevent.h"
#include "tui/menu.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"
#include "tui/shell.h"
#include "tui/statusline.h"
#include "viewer/docscan.h"
#include "viewer/textpos.h"

namespace viewer {

namespace {

using platform::TextFile;

// Buffer the viewer gives the document for the call.
constexpr int32_t kDocumentBuffer = 4096;
// During a search through further chunks, keys are looked at once the
// first lines are passed, and then whenever this many milliseconds have
// gone by (between blocks of the scan), so that Esc stops it at once.
constexpr int kFirstKeyCheckLines = 10;
constexpr int64_t kKeyCheckEveryMs = 10;
constexpr uint8_t kSearchCol = 13;
constexpr uint8_t kSearchLen = 30;

void Box(std::string_view line, std::string_view button) {
  tui::MessageBox box;
  tui::BoxInit(box, tui::MakeCharSet({keys::kEnter, keys::kEsc}));
  tui::BoxAddLine(box, line);
  tui::BoxAddButton(box, button);
  tui::BoxRun(box);
  tui::BoxDone(box);
}

// EscWaiting(): reads a waiting key (with its second code when it is an
// extended key); true when it is Esc.
bool EscWaiting() {
  if (!platform::TheConsole().KeyPressed()) return false;
  const tui::KeyEvent key = tui::ReadKeyEvent();
  return !key.extended && key.code == keys::kEsc;
}

void KeyHelp() {
  tui::StatusLine(kViewKeyHelp, tui::Colors().Status, tui::Colors().StatusHigh);
}

class Viewer {
 public:
  Viewer(TextFile& doc, bool helpMode) : doc_(doc), helpMode_(helpMode) {}
  void Run(int32_t startPos, std::string_view title);

 private:
  void SetChunk(int page) {
    page_ = std::max(page, 1);
    chunk_ = kPagesPerChunk * page_;
    store_.assign(static_cast<size_t>(chunk_) + 1, std::string());
  }
  const std::string& Line(int i) const { return store_[static_cast<size_t>(i)]; }
  bool AtEnd() { return platform::TextEof(doc_); }
  bool OnPage(int i) const { return i >= top_ && i <= top_ + page_ - 1 && i >= 1 && i <= count_; }
  int FirstRow() const { return y1_ + 1; }

  void LoadChunk();
  void Renumber(int shift);
  void WriteLine(int i, uint8_t attr);
  void DrawPage();
  void BringIntoRange();
  void PageUp();
  void End();
  void Home();
  void FindText(bool again);
  void PrintDocument();

  TextFile& doc_;
  const bool helpMode_;
  std::vector<std::string> store_;  // index 1 to count_
  std::string line_;                // the line being read, before it is stored
  int count_ = 0;
  int32_t chunkStart_ = 0;
  int page_ = 1, chunk_ = kPagesPerChunk;
  int x1_ = 1, y1_ = 1, x2_ = 80, y2_ = 24;
  int top_ = 1, prevTop_ = 0, found_ = 0, prevFound_ = 0;
  std::string search_;
};

void Viewer::LoadChunk() {
  prevTop_ = 0;
  chunkStart_ = TextPos(doc_);
  count_ = 0;
  while (count_ < chunk_ && !AtEnd()) {
    TextReadLine(doc_, line_, kStoredLineLength);
    StoredLine(line_, helpMode_, store_[static_cast<size_t>(++count_)]);
  }
}

// After a new chunk was loaded in which the old line i is line i + shift:
// the highlighted line follows, or goes when it is not in the new chunk.
void Viewer::Renumber(int shift) {
  if (found_ != 0) found_ += shift;
  if (found_ < 1 || found_ > count_) found_ = 0;
  if (prevFound_ != 0) prevFound_ += shift;
  if (prevFound_ < 1 || prevFound_ > count_) prevFound_ = 0;
}

void Viewer::WriteLine(int i, uint8_t attr) {
  if (i < top_ || i > top_ + page_ - 1) return;
  const auto row = static_cast<uint8_t>(FirstRow() + (i - top_));
  const std::string_view text = (i >= 1 && i <= count_) ? std::string_view(Line(i)) : "";
  tui::PutText(static_cast<uint8_t>(x1_ + 1), row, attr, kShownLineLength, text);
}

void Viewer::DrawPage() {
  auto colour = [&](int i) { return i == found_ ? kViewMatchColor : kViewTextColor; };
  const auto left = tui::ScreenCol(static_cast<uint8_t>(x1_ + 1));
  const auto right = tui::ScreenCol(static_cast<uint8_t>(x2_ - 1));
  if (prevTop_ != 0 && top_ == prevTop_ + 1) {
    tui::ScrollRows(left, static_cast<uint8_t>(FirstRow()), right, static_cast<uint8_t>(y2_ - 1),
                    false);
    const int last = top_ + page_ - 1;
    WriteLine(last, colour(last));
  } else if (prevTop_ != 0 && top_ == prevTop_ - 1) {
    tui::ScrollRows(left, static_cast<uint8_t>(FirstRow()), right, static_cast<uint8_t>(y2_ - 1),
                    true);
    WriteLine(top_, colour(top_));
  } else {
    for (int i = top_; i <= top_ + page_ - 1; ++i) WriteLine(i, colour(i));
  }
}

// Keeps the page inside the document with the line asked for on the first
// row: chunks are changed so that the page lies inside the store, and at
// the end of the document the last line stands on the last text row.
void Viewer::BringIntoRange() {
  int32_t moved = 0;
  if (top_ < 1) {
    if (chunkStart_ > 0) {
      const int keepPrev = prevTop_;
      TextLoadAt(doc_, chunkStart_);
      TextBackLines(doc_, static_cast<uint16_t>(2 * page_), moved);
      LoadChunk();
      top_ += moved;
      Renumber(moved);
      // One line up from the top of a chunk still scrolls by one row.
      if (keepPrev != 0) prevTop_ = keepPrev + moved;
    }
    if (top_ < 1) top_ = 1;
  } else if (top_ > count_) {
    while (top_ > count_ && !AtEnd()) {
      const int old = count_;
      LoadChunk();
      top_ -= old;
      Renumber(-old);
    }
  }
  if (top_ + page_ - 1 <= count_) return;
  if (!AtEnd()) {
    // The page runs past the chunk: a new chunk starts one page before the
    // end of this one.
    const int old = count_;
    TextBackLines(doc_, static_cast<uint16_t>(page_), moved);
    LoadChunk();
    top_ += moved - old;
    Renumber(moved - old);
    if (top_ + page_ - 1 <= count_) return;
  }
  if (count_ >= page_) {
    top_ = count_ - page_ + 1;
  } else if (chunkStart_ > 0) {
    // The last chunk is shorter than a page: take the last chunk's worth of
    // lines from the end instead.
    const int old = count_;
    TextSeekEnd(doc_);
    TextBackLines(doc_, static_cast<uint16_t>(chunk_), moved);
    LoadChunk();
    Renumber(moved - old);
    top_ = count_ > page_ ? count_ - page_ + 1 : 1;
  } else {
    top_ = 1;
  }
}

void Viewer::PageUp() {
  found_ = 0;
  prevTop_ = 0;
  if (top_ > page_) {
    top_ -= page_;
  } else if (chunkStart_ <= 0) {
    top_ = 1;
  } else {
    int32_t moved = 0;
    TextLoadAt(doc_, chunkStart_);
    TextBackLines(doc_, static_cast<uint16_t>(3 * page_), moved);
    top_ = std::max(1, top_ + static_cast<int>(moved) - page_);
    LoadChunk();
  }
}

void Viewer::End() {
  found_ = 0;
  prevTop_ = 0;
  int32_t moved = 0;
  TextSeekEnd(doc_);
  TextBackLines(doc_, static_cast<uint16_t>(chunk_ - 1), moved);
  LoadChunk();
  top_ = count_ >= page_ ? count_ - page_ + 1 : 1;
}

void Viewer::Home() {
  found_ = 0;
  TextLoadAt(doc_, 0);
  LoadChunk();
  top_ = 1;
}

void Viewer::FindText(bool again) {
  auto& con = platform::TheConsole();
  prevFound_ = found_;
  bool go = again;
  if (!again) {
    tui::StatusLine("Search for: ", tui::Colors().Status, tui::Colors().StatusHigh);
    tui::InputField field;
    tui::FieldInit(field, search_, kSearchCol, static_cast<uint8_t>(con.Height()), kSearchLen, "");
    // The status line is placed on the real screen, so the field after its
    // prompt is too.
    {
      const tui::ScopedCentring onTheScreen(tui::ScopedCentring::kColumns);
      tui::FieldRun(field);
    }
    if (field.ExitKey != keys::kEsc) {
      search_ = platform::UpperText(field.Value.substr(0, kSearchLen));
      go = true;
    }
  }
  if (search_.empty() || !go) {
    KeyHelp();
    return;
  }
  tui::StatusLine("Searching...", tui::Colors().Status, tui::Colors().StatusHigh);
  const int32_t startChunk = chunkStart_;
  auto matches = [&](int i) { return ContainsUpper(Line(i), search_); };
  int i = found_ != 0 ? found_ + 1 : top_;
  while (i <= count_ && !matches(i)) ++i;
  bool hit = i <= count_;
  bool aborted = false;
  if (!hit && !AtEnd()) {
    // The further chunks are scanned in place; only the chunk that holds
    // the match is loaded.
    ChunkScan scan(doc_.handle, TextPos(doc_), chunk_, search_, helpMode_);
    bool checked = false;
    int64_t lastCheck = 0;
    for (;;) {
      const auto status = scan.Scan(checked ? INT64_MAX : kFirstKeyCheckLines);
      if (status == ChunkScan::Status::Hit) {
        hit = true;
        break;
      }
      if (status == ChunkScan::Status::End) break;
      const int64_t now = platform::MonotonicMs();
      if (checked ? now - lastCheck < kKeyCheckEveryMs : scan.Lines() < kFirstKeyCheckLines)
        continue;
      checked = true;
      lastCheck = now;
      if (EscWaiting()) {
        aborted = true;
        break;
      }
    }
    if (hit) {
      TextLoadAt(doc_, scan.HitChunkStart());
      LoadChunk();
      i = scan.HitIndex();
    }
  }
  if (hit) {
    if (i + page_ - 1 > count_ && page_ > count_) {
      // A last chunk shorter than a page: read it again from half a page
      // before the match.
      int32_t moved = 0;
      const int old = count_;
      TextBackLines(doc_, static_cast<uint16_t>(page_ / 2 + count_ - i), moved);
      LoadChunk();
      top_ = 1;
      found_ = i - old + moved;
      if (found_ < 1 || found_ > count_) found_ = std::min(std::max(found_, 1), count_);
    } else if (top_ <= i && i < top_ + page_ - 1) {
      found_ = i;
    } else {
      top_ = i - page_ / 2;
      found_ = i;
    }
  } else {
    found_ = 0;
    TextLoadAt(doc_, startChunk);
    LoadChunk();
    if (!aborted) Box("Text not found", "Continue");
  }
  KeyHelp();
}

void Viewer::PrintDocument() {
  const std::string device = platform::PrinterDevicePath();
  if (device.empty()) return;
  TextFile printer;
  platform::TextOpenDevice(printer, device);
  if (platform::IoResult() != 0) return;
  TextLoadAt(doc_, 0);
  while (!AtEnd()) {
    const std::string line = TextReadLine(doc_);
    platform::TextWrite(printer, line);
    platform::checked::TextWrite(printer, "\r\n");
  }
  platform::checked::TextClose(printer);
  TextLoadAt(doc_, chunkStart_);
  LoadChunk();
}

void Viewer::Run(int32_t startPos, std::string_view title) {
  auto& con = platform::TheConsole();
  const int rows = con.Height();
  found_ = 0;
  search_.clear();
  x1_ = 1, y1_ = 1, x2_ = 80, y2_ = rows - 1;
  SetChunk(y2_ - y1_ - 1);

  TextLoadAt(doc_, startPos);
  LoadChunk();
  if (count_ == 0) {
    Box("There is nothing to display", "Ok");
    return;
  }
  if (count_ < page_) {
    // A document shorter than a page: a window as high as the text, centred.
    y1_ = (rows - 1 - count_ - 2) / 2;
    y2_ = y1_ + count_ + 1;
    SetChunk(y2_ - y1_ - 1);
    TextLoadAt(doc_, startPos);
    LoadChunk();
  }

  tui::PushScreen();
  tui::TWindow window;
  window.Init(static_cast<uint8_t>(x1_), static_cast<uint8_t>(y1_), static_cast<uint8_t>(x2_),
              static_cast<uint8_t>(y2_), title);
  window.SetColors(kViewFrameColor, kViewFrameColor, kViewTitleColor, 0x3F, 0x00, 0x17, 0x07, 0x0E);
  window.Clear();
  window.Draw(true);
  KeyHelp();

  top_ = 1;
  prevTop_ = 0;
  DrawPage();
  for (;;) {
    const tui::KeyEvent event = tui::ReadKeyEvent();
    const uint8_t key = event.code;
    const bool extended = event.extended;
    if (key == keys::kEsc) break;  // Esc, or an extended key with that second code
    bool drawn = true;
    if (!extended) {
      switch (key) {
        case keys::kEnter:
        case ' ':
          top_ += page_;
          break;
        case 'F':
        case 'f':
          FindText(false);
          break;
        case 'P':
        case 'p':
          PrintDocument();
          break;
        default:
          drawn = false;
      }
    } else {
      switch (key) {
        case keys::kDown:
          ++top_;
          break;
        case keys::kUp:
          --top_;
          break;
        case keys::kPgDn:
          found_ = 0;
          prevTop_ = 0;
          top_ += page_;
          break;
        case keys::kPgUp:
          PageUp();
          break;
        case keys::kHome:
          Home();
          break;
        case keys::kEnd:
          End();
          break;
        case keys::kF3:
          FindText(true);
          break;
        case keys::kAltZ:
          // The viewer offers the shell whatever the shell-key setting
          // says (the other windows ask it).
          tui::RunShell();
          prevTop_ = 0;
          break;
        case keys::kF1:
          prevTop_ = 0;
          break;
        default:
          drawn = false;
      }
    }
    if (!drawn) continue;
    BringIntoRange();
    if (found_ != 0 && !OnPage(found_)) found_ = 0;
    DrawPage();
    if (found_ != 0) {
      if (prevFound_ != 0 && prevFound_ != found_ && OnPage(prevFound_))
        WriteLine(prevFound_, kViewTextColor);
      WriteLine(found_, kViewMatchColor);
    }
    prevTop_ = top_;
  }
  window.FreeItems();
  tui::PopScreen();
}

}  // namespace

void ViewText(TextFile& document, int32_t startPos, std::string_view title, bool helpMode) {
  if (document.mode == platform::TextMode::Closed) {
    // No document at all: nothing to read, so nothing to display.
    Box("There is nothing to display", "Ok");
    return;
  }
  const tui::ScopedCentring onTheScreen(tui::ScopedCentring::kRows);

  // The document reads through the viewer's buffer for the call and gets
  // its own back afterwards, refilled from where the viewer left it.
  std::vector<uint8_t> ownBuffer = std::move(document.buffer);
  const int32_t ownCap = document.bufCap;
  document.buffer.assign(kDocumentBuffer, 0);
  document.bufCap = kDocumentBuffer;
  document.bufEnd = 0;
  document.bufPos = 0;
  {
    Viewer viewer(document, helpMode);
    viewer.Run(startPos, title);
  }
  const int32_t pos = TextPos(document);
  document.buffer = std::move(ownBuffer);
  document.bufCap = ownCap;
  document.bufEnd = 0;
  document.bufPos = 0;
  TextLoadAt(document, pos);
}

}  // namespace viewer
