// The document viewer on the in-memory console: window geometry, paging
// across chunk ends, find, print, the line tidying, and a comparison of
// every page shown with a model that holds the whole document.
#include "viewer/viewtext.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/io_result.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "tui/editline_script.h"
#include "tui/frame.h"
#include "tui/msgbox.h"
#include "tui/screen.h"
#include "tui/settings.h"
#include "viewer/textpos.h"

namespace viewer {
namespace {

namespace fs = std::filesystem;

std::string Utf8Row(const std::vector<platform::Cell>& snap, int row, int c1, int c2) {
  const int w = platform::TheConsole().Width();
  std::string out;
  for (int c = c1; c <= c2; ++c) {
    const auto ch = platform::CellChar(snap.at(static_cast<size_t>(row - 1) * w + (c - 1)));
    platform::AppendUtf8(out, platform::kCp437ToUnicode[ch]);
  }
  return out;
}
uint8_t AttrOf(const std::vector<platform::Cell>& snap, int col, int row) {
  const int w = platform::TheConsole().Width();
  return platform::CellAttr(snap.at(static_cast<size_t>(row - 1) * w + (col - 1)));
}

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Numbered lines of varied length: "Line 0001 ...".
std::vector<std::string> NumberedLines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    std::string s = "Line " + std::to_string(10000 + i).substr(1);
    s += std::string(static_cast<size_t>((i * 7) % 50), '.');
    lines.push_back(s);
  }
  return lines;
}

// Keys that come only while the program waits for one (at a read or after
// a poll's sleep), never as type-ahead seen by a search in progress.
class PacedDevice : public platform::MemoryDevice {
 public:
  PacedDevice(int w, int h) : MemoryDevice(w, h) {}
  bool KeyAvailable() override { return slept_ && MemoryDevice::KeyAvailable(); }
  void Sleep(int ms) override {
    MemoryDevice::Sleep(ms);
    slept_ = true;
  }
  int ReadKey(const platform::Frame& frame) override {
    slept_ = false;
    refreshes.push_back({fullRefreshes, partialRefreshes});
    return MemoryDevice::ReadKey(frame);
  }
  // Full and partial refreshes asked for before each key wait.
  std::vector<std::pair<int, int>> refreshes;

 private:
  bool slept_ = false;
};

class ViewTextTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen(80, 25); }
  void TearDown() override {
    if (doc_.mode != platform::TextMode::Closed) platform::TextClose(doc_);
    platform::IoResult();
    platform::SetPrinterDevicePathForTest(std::nullopt);
    fs::remove_all(dir_);
  }
  void Screen(int w, int h, bool paced = true) {
    if (paced) {
      auto dev = std::make_unique<PacedDevice>(w, h);
      dev_ = dev.get();
      platform::TheConsole().Attach(std::move(dev));
    } else {
      dev_ = &platform::UseMemoryConsole(w, h);
    }
    tui::InitToolkit();
    tui::SelectBoxCharsFor(1252);
    tui::FillScreen(0xB1, 0x07);
    dev_->recordWaits = true;
  }
  // Writes the document and opens it for reading.
  void Open(const std::string& bytes) {
    if (dir_.empty()) {
      char tmpl[] = "/tmp/viewtext_XXXXXX";
      ASSERT_NE(::mkdtemp(tmpl), nullptr);
      dir_ = tmpl;
    }
    path_ = dir_ + "/doc.txt";
    std::ofstream(path_, std::ios::binary) << bytes;
    platform::TextReset(doc_, path_);
    ASSERT_EQ(platform::IoResult(), 0);
  }
  void OpenLines(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
    std::string bytes;
    for (const auto& l : lines) bytes += l + eol;
    Open(bytes);
  }
  // Runs the viewer with the script (Esc is added at its end).
  void View(std::string_view script, int32_t start = 0, bool help = false) {
    keyscript::Push(*dev_, script);
    keyscript::Push(*dev_, "{Esc}");
    ViewText(doc_, start, "Doc", help);
    EXPECT_EQ(dev_->PendingKeys(), 0u);
  }
  // The text rows of the window at wait i (rows y1+1 .. y1+page).
  std::vector<std::string> Page(size_t wait, int firstRow, int page) const {
    std::vector<std::string> rows;
    for (int r = firstRow; r < firstRow + page; ++r)
      rows.push_back(Utf8Row(dev_->waits.at(wait), r, 2, 79));
    return rows;
  }
  std::vector<std::string> Expected(const std::vector<std::string>& lines, int top,
                                    int page) const {
    std::vector<std::string> rows;
    for (int i = top; i < top + page; ++i)
      rows.push_back(Pad(i >= 1 && i <= static_cast<int>(lines.size())
                             ? lines[static_cast<size_t>(i - 1)].substr(0, 78)
                             : "",
                         78));
    return rows;
  }

  tui::ScopedSettings keep_;
  platform::MemoryDevice* dev_ = nullptr;
  platform::TextFile doc_;
  std::string dir_, path_;
};

TEST_F(ViewTextTest, WindowAt25Rows) {
  const auto lines = NumberedLines(200);
  OpenLines(lines);
  View("");
  const auto& snap = dev_->waits.at(0);
  EXPECT_EQ(Utf8Row(snap, 1, 1, 1), "╒");
  EXPECT_EQ(Utf8Row(snap, 24, 1, 1), "╘");
  EXPECT_EQ(Utf8Row(snap, 24, 80, 80), "╛");
  EXPECT_NE(Utf8Row(snap, 1, 1, 80).find(" Doc "), std::string::npos);
  EXPECT_EQ(Page(0, 2, 22), Expected(lines, 1, 22));  // 22 text rows
  EXPECT_EQ(Utf8Row(snap, 25, 1, 42), Pad("F-find F3-again P-print document Esc-exit", 42));
  EXPECT_EQ(AttrOf(snap, 1, 25), 0x0E);
  EXPECT_EQ(AttrOf(snap, 2, 25), 0x07);
  EXPECT_EQ(AttrOf(snap, 2, 2), kViewTextColor);
  EXPECT_EQ(AttrOf(snap, 1, 2), kViewFrameColor);
  // Afterwards the screen is as before.
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 5, 1, 1), "│");
  EXPECT_EQ(platform::CellChar(platform::TheConsole().At(2, 2)), 0xB1);
  EXPECT_EQ(tui::ScreenDepth(), 0);
}

TEST_F(ViewTextTest, ShortDocumentWindow) {
  const auto lines = NumberedLines(5);
  OpenLines(lines);
  View("{Down}");
  const auto& snap = dev_->waits.at(0);
  EXPECT_EQ(Utf8Row(snap, 8, 1, 1), "╒");
  EXPECT_EQ(Utf8Row(snap, 14, 1, 1), "╘");
  EXPECT_EQ(Page(0, 9, 5), Expected(lines, 1, 5));
  EXPECT_EQ(Utf8Row(snap, 7, 1, 1), "▒");
  // Down on a document of exactly one page stays put.
  EXPECT_EQ(Page(1, 9, 5), Expected(lines, 1, 5));
}

TEST_F(ViewTextTest, NothingToDisplay) {
  OpenLines({});
  const auto before = std::vector<platform::Cell>(platform::TheConsole().Cells(),
                                                  platform::TheConsole().Cells() + 80 * 25);
  auto& dev = platform::UseMemoryConsole(80, 30);  // row centring on
  dev_ = &dev;
  tui::InitToolkit();
  dev.recordWaits = true;
  const bool centring = tui::Layout().RowCentring;
  const auto screen = std::vector<platform::Cell>(platform::TheConsole().Cells(),
                                                  platform::TheConsole().Cells() + 80 * 30);
  View("");
  ASSERT_EQ(dev.waits.size(), 1u);
  bool shown = false;
  for (int r = 1; r <= 30; ++r)
    shown |=
        Utf8Row(dev.waits[0], r, 1, 80).find("There is nothing to display") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(tui::Layout().RowCentring, centring);
  EXPECT_EQ(std::vector<platform::Cell>(platform::TheConsole().Cells(),
                                        platform::TheConsole().Cells() + 80 * 30),
            screen);
  EXPECT_EQ(tui::ScreenDepth(), 0);
  (void)before;
}

TEST_F(ViewTextTest, DownAcrossChunkEnd) {
  const auto lines = NumberedLines(300);
  OpenLines(lines);
  // Four pages down show lines 89 to 110, the end of the first chunk of 110.
  View("{PgDn}{PgDn}{PgDn}{PgDn}{Down}{Down}");
  EXPECT_EQ(Page(4, 2, 22), Expected(lines, 89, 22));
  EXPECT_EQ(Page(5, 2, 22), Expected(lines, 90, 22));
  EXPECT_EQ(Page(6, 2, 22), Expected(lines, 91, 22));
}

TEST_F(ViewTextTest, UpAcrossChunkStart) {
  const auto lines = NumberedLines(300);
  OpenLines(lines);
  // Five pages down reach line 111, the first of the second chunk.
  View("{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{Up}{Up}");
  EXPECT_EQ(Page(5, 2, 22), Expected(lines, 111, 22));
  EXPECT_EQ(Page(6, 2, 22), Expected(lines, 110, 22));
  // The step into the previous chunk scrolled the text area by one row and
  // wrote one line; it did not redraw the page.
  const auto& r = static_cast<PacedDevice*>(dev_)->refreshes;
  EXPECT_EQ(r[6].first - r[5].first, 1);
  EXPECT_LE(r[6].second - r[5].second, 2);
  EXPECT_EQ(Page(7, 2, 22), Expected(lines, 109, 22));
}

TEST_F(ViewTextTest, EndShowsLastLineOnLastRow) {
  const auto lines = NumberedLines(333);
  OpenLines(lines);
  View("{End}{Down}{PgDn}");
  EXPECT_EQ(Page(1, 2, 22), Expected(lines, 312, 22));
  EXPECT_EQ(Utf8Row(dev_->waits.at(1), 23, 2, 10), "Line 0333");
  EXPECT_EQ(Page(2, 2, 22), Expected(lines, 312, 22));
  EXPECT_EQ(Page(3, 2, 22), Expected(lines, 312, 22));
}

TEST_F(ViewTextTest, EndWithoutFinalLineEnd) {
  std::string bytes;
  for (const auto& l : NumberedLines(150)) bytes += l + "\r\n";
  bytes += "Last line";
  Open(bytes);
  View("{End}");
  EXPECT_EQ(Utf8Row(dev_->waits.at(1), 23, 2, 10), "Last line");
}

// A Ctrl-Z after the last line end marks the end of the document: End
// shows the last line on the last row, and paging back goes on from there.
TEST_F(ViewTextTest, EndWithCtrlZMark) {
  const auto lines = NumberedLines(333);
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + (i % 2 == 0 ? "\r\n" : "\n");
  Open(bytes + "\x1a");
  View("{End}{PgUp}{Down}{End}");
  EXPECT_EQ(Page(1, 2, 22), Expected(lines, 312, 22));
  EXPECT_EQ(Page(2, 2, 22), Expected(lines, 290, 22));
  EXPECT_EQ(Page(3, 2, 22), Expected(lines, 291, 22));
  EXPECT_EQ(Page(4, 2, 22), Expected(lines, 312, 22));
}

TEST_F(ViewTextTest, HomeFromLaterStart) {
  const auto lines = NumberedLines(100);
  OpenLines(lines);
  int32_t start = 0;
  for (int i = 0; i < 49; ++i)
    start += static_cast<int32_t>(lines[static_cast<size_t>(i)].size() + 2);
  View("{Home}", start);
  EXPECT_EQ(Page(0, 2, 22), Expected(lines, 50, 22));
  EXPECT_EQ(Page(1, 2, 22), Expected(lines, 1, 22));
}

TEST_F(ViewTextTest, FindAndFindAgain) {
  auto lines = NumberedLines(300);
  lines[39] = "forty has aBc inside";
  lines[149] = "ABC at one hundred fifty";
  lines[159] = "abc at one hundred sixty";
  OpenLines(lines);
  // F3 before any search does nothing; then find, then twice again.
  View("{F3}fabc{Enter}{F3}{F3}");
  // Waits: 0 start, 1 after F3, 2-5 the field (a, b, c, Enter), 6 after the
  // find, 7 after F3, 8 after the second F3.
  EXPECT_EQ(Page(1, 2, 22), Expected(lines, 1, 22));
  EXPECT_NE(Utf8Row(dev_->waits.at(2), 25, 1, 80).find("Search for:"), std::string::npos);
  EXPECT_EQ(Page(6, 2, 22), Expected(lines, 29, 22));  // centred: 40 - 11
  EXPECT_EQ(AttrOf(dev_->waits.at(6), 2, 13), kViewMatchColor);
  EXPECT_EQ(AttrOf(dev_->waits.at(6), 2, 12), kViewTextColor);
  EXPECT_EQ(Utf8Row(dev_->waits.at(6), 25, 1, 6), "F-find");
  // Line 150 is in the second chunk: its index there (40) is on the page
  // numbers of the old top, so the page shows 139 to 160 of the document.
  const auto& third = dev_->waits.at(7);
  bool highlighted = false;
  for (int r = 2; r <= 23; ++r)
    if (Utf8Row(third, r, 2, 4) == "ABC") highlighted = AttrOf(third, 2, r) == kViewMatchColor;
  EXPECT_TRUE(highlighted);
  const auto& fourth = dev_->waits.at(8);
  for (int r = 2; r <= 23; ++r) {
    const bool match = Utf8Row(fourth, r, 2, 4) == "abc";
    EXPECT_EQ(AttrOf(fourth, 2, r), match ? kViewMatchColor : kViewTextColor) << r;
  }
}

TEST_F(ViewTextTest, TextNotFound) {
  const auto lines = NumberedLines(300);
  OpenLines(lines);
  View("{PgDn}fzzz{Enter}{Enter}");
  const auto& box = dev_->waits.at(6);
  bool notFound = false, cont = false;
  for (int r = 1; r <= 25; ++r) {
    notFound |= Utf8Row(box, r, 1, 80).find("Text not found") != std::string::npos;
    cont |= Utf8Row(box, r, 1, 80).find("Continue") != std::string::npos;
  }
  EXPECT_TRUE(notFound);
  EXPECT_TRUE(cont);
  EXPECT_EQ(Page(7, 2, 22), Expected(lines, 23, 22));  // the page stays
}

// Esc typed ahead stops a search through further chunks without a box.
TEST_F(ViewTextTest, EscAbortsSearch) {
  Screen(80, 25, false);
  const auto lines = NumberedLines(300);
  OpenLines(lines);
  View("fzzz{Enter}{Esc}{Down}");
  for (const auto& snap : dev_->waits)
    for (int r = 1; r <= 25; ++r)
      EXPECT_EQ(Utf8Row(snap, r, 1, 80).find("Text not found"), std::string::npos);
  EXPECT_EQ(Page(dev_->waits.size() - 1, 2, 22), Expected(lines, 2, 22));
}

// A device that shows waiting keys to KeyAvailable only from its
// (armAfter + 1)-th question after the last key read: a key typed while a
// search is under way.
class LateKeyDevice : public platform::MemoryDevice {
 public:
  LateKeyDevice(int armAfter) : MemoryDevice(80, 25), armAfter_(armAfter) {}
  bool KeyAvailable() override { return ++asks_ > armAfter_ && MemoryDevice::KeyAvailable(); }
  int ReadKey(const platform::Frame& frame) override {
    asks_ = 0;
    return MemoryDevice::ReadKey(frame);
  }

 private:
  int armAfter_;
  int asks_ = 0;
};

// During a long search keys are looked at by the clock: with time going
// by, Esc typed during the search stops it before the match at the end;
// with the clock standing still they are looked at only once, so the
// search runs on to the match.
TEST_F(ViewTextTest, KeysAreLookedAtByTheClockDuringALongSearch) {
  auto lines = NumberedLines(60000);  // about two megabytes
  lines.back() = "the needle";
  struct Case {
    const char* name;
    int64_t msPerCall;
    const char* script;
    bool found;
  };
  for (const Case& c : {Case{"clock going", 4, "fneedle{Enter}{Esc}", false},
                        Case{"clock standing", 0, "fneedle{Enter}", true}}) {
    auto owned = std::make_unique<LateKeyDevice>(2);
    dev_ = owned.get();
    platform::TheConsole().Attach(std::move(owned));
    tui::InitToolkit();
    tui::SelectBoxCharsFor(1252);
    dev_->recordWaits = true;
    int64_t now = 0;
    platform::SetMonotonicClockForTest([&] { return now += c.msPerCall; });
    OpenLines(lines);
    View(c.script);
    platform::SetMonotonicClockForTest({});
    platform::TextClose(doc_);
    const auto& last = dev_->waits.back();
    bool highlighted = false, notFound = false;
    for (int r = 1; r <= 25; ++r) {
      highlighted |= AttrOf(last, 2, r) == kViewMatchColor;
      notFound |= Utf8Row(last, r, 1, 80).find("Text not found") != std::string::npos;
    }
    EXPECT_EQ(highlighted, c.found) << c.name;
    EXPECT_FALSE(notFound) << c.name;
    if (!c.found) {
      EXPECT_EQ(Page(dev_->waits.size() - 1, 2, 22), Expected(lines, 1, 22)) << c.name;
    }
  }
}

TEST_F(ViewTextTest, EscInTheSearchFieldSearchesNothing) {
  const auto lines = NumberedLines(30);
  OpenLines(lines);
  View("fLine{Esc}{Esc}{F3}");
  EXPECT_EQ(Page(dev_->waits.size() - 1, 2, 22), Expected(lines, 1, 22));
  EXPECT_EQ(AttrOf(dev_->waits.back(), 2, 2), kViewTextColor);
}

TEST_F(ViewTextTest, FormFeedLine) {
  OpenLines({"before", "\f", "page\ftwo", "after"});
  View("");
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 11, 2, 79), std::string(78, '='));
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 12, 2, 79), std::string(78, '='));
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 13, 2, 6), "after");
}

TEST_F(ViewTextTest, HelpModeIndent) {
  OpenLines({"    Text", "    Keep\xB2", "  Two", "Plain"});
  View("", 0, true);
  // Four lines: the window is rows 9 to 14, the text on rows 10 to 13.
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 10, 2, 9), "Text    ");
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 11, 2, 10), "    Keep▓");
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 12, 2, 6), "  Two");
}

TEST_F(ViewTextTest, IndentKeptOutsideHelpMode) {
  OpenLines({"    Text"});
  View("");
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 11, 2, 9), "    Text");
}

TEST_F(ViewTextTest, LongLineShowsFirst78) {
  std::string longLine;
  for (int i = 0; i < 100; ++i) longLine += static_cast<char>('0' + i % 10);
  OpenLines({longLine});
  View("");
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 11, 2, 79), longLine.substr(0, 78));
  EXPECT_EQ(Utf8Row(dev_->waits.at(0), 11, 80, 80), "│");
}

TEST_F(ViewTextTest, PrintingWithoutPrinterDoesNothing) {
  platform::SetPrinterDevicePathForTest(std::string());
  const auto lines = NumberedLines(50);
  OpenLines(lines);
  View("{PgDn}p{Down}");
  EXPECT_EQ(Page(2, 2, 22), Expected(lines, 23, 22));
  EXPECT_EQ(Page(3, 2, 22), Expected(lines, 24, 22));
}

TEST_F(ViewTextTest, PrintingSendsTheFileUnchanged) {
  OpenLines({"first", "    indented", "\f", "last"}, "\n");
  const std::string printer = dir_ + "/printer";
  std::ofstream(printer, std::ios::binary) << "";
  platform::SetPrinterDevicePathForTest(printer);
  View("P{Down}", 0, true);
  std::ifstream in(printer, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "first\r\n    indented\r\n\f\r\nlast\r\n");
  EXPECT_EQ(Utf8Row(dev_->waits.at(1), 10, 2, 6), "first");
  EXPECT_EQ(Utf8Row(dev_->waits.at(1), 11, 2, 9), "indented");
}

TEST_F(ViewTextTest, PrinterThatCannotBeOpened) {
  platform::SetPrinterDevicePathForTest(dir_ + "/no/such/device");
  OpenLines({"one"});
  View("p");
  EXPECT_FALSE(fs::exists(dir_ + "/no"));
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(ViewTextTest, DocumentKeepsItsBuffer) {
  const auto lines = NumberedLines(300);
  OpenLines(lines);
  platform::TextClose(doc_);
  platform::TextSetBuffer(doc_, 256);
  platform::TextReset(doc_, path_);
  View("{PgDn}");
  EXPECT_EQ(doc_.bufCap, 256);
  EXPECT_EQ(doc_.buffer.size(), 256u);
  // It reads on from where the viewer left it: the end of the first chunk.
  EXPECT_EQ(TextReadLine(doc_), lines[110]);
}

TEST_F(ViewTextTest, KeysThatAreIgnored) {
  const auto lines = NumberedLines(50);
  OpenLines(lines);
  View("x{AltA}{F1}");
  EXPECT_EQ(dev_->waits.size(), 4u);
  EXPECT_EQ(Page(3, 2, 22), Expected(lines, 1, 22));
}

// Alt-Z: the viewer runs the shell whatever the shell-key setting says;
// another window (a message box) runs it only with the setting on. The
// page is drawn again after the shell.
TEST_F(ViewTextTest, AltZRunsTheShellInTheViewerWhateverTheSetting) {
  OpenLines(NumberedLines(50));
  const struct {
    const char* name;
    bool viewer;
    bool shellKey;
    int shells;
  } cases[] = {
      {"viewer, setting off, Alt-Z: the shell runs", true, false, 1},
      {"viewer, setting on, Alt-Z: the shell runs", true, true, 1},
      {"other window, setting off, Alt-Z: nothing", false, false, 0},
      {"other window, setting on, Alt-Z: the shell runs", false, true, 1},
  };
  ::setenv("COMSPEC", "/bin/true", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen(80, 25);
    tui::SetShellKeyEnabled(c.shellKey);
    if (c.viewer) {
      View("{AltZ}");
      ASSERT_EQ(dev_->waits.size(), 2u);
      EXPECT_EQ(Page(1, 2, 22), Expected(NumberedLines(50), 1, 22));
    } else {
      tui::MessageBox box;
      tui::BoxInit(box, tui::MakeCharSet({13, 27}));
      tui::BoxAddLine(box, "A line");
      tui::BoxAddButton(box, "Ok");
      keyscript::Push(*dev_, "{AltZ}{Enter}");
      EXPECT_EQ(tui::BoxRun(box), 'O');
      tui::BoxDone(box);
    }
    EXPECT_EQ(dev_->suspends, c.shells);
  }
  ::unsetenv("COMSPEC");
}

TEST_F(ViewTextTest, ExtendedEscLeaves) {
  OpenLines(NumberedLines(50));
  keyscript::Push(*dev_, "{Ext27}");
  ViewText(doc_, 0, "Doc", false);
  EXPECT_EQ(dev_->PendingKeys(), 0u);
  keyscript::Push(*dev_, "");
}

// The model: the whole document as lines; a page starts at top, which keys
// move and which is kept inside the document.
struct Model {
  std::vector<std::string> lines;
  int page;
  int top = 1;
  void Key(const std::string& k) {
    const int n = static_cast<int>(lines.size());
    if (k == "{Down}") ++top;
    if (k == "{Up}") --top;
    if (k == "{PgDn}" || k == "{Enter}" || k == " ") top += page;
    if (k == "{PgUp}") top -= page;
    if (k == "{Home}") top = 1;
    if (k == "{End}") top = n - page + 1;
    top = std::max(1, std::min(top, n - page + 1));
  }
};

// How the lines of a model document end: CR LF, LF, CR, or CR LF and LF
// mixed (a line in three ends in LF).
enum class LineEnds { CrLf, Lf, Cr, Mixed };

struct ModelCase {
  const char* name;
  int rows;
  int lines;
  LineEnds ends = LineEnds::CrLf;
};

std::string EndOfLine(LineEnds ends, size_t i) {
  switch (ends) {
    case LineEnds::Lf:
      return "\n";
    case LineEnds::Cr:
      return "\r";
    case LineEnds::Mixed:
      return (i * 7) % 3 == 0 ? "\n" : "\r\n";
    case LineEnds::CrLf:
      break;
  }
  return "\r\n";
}

class ViewTextModel : public ViewTextTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ViewTextModel, PagesMatchWholeDocument) {
  const ModelCase& c = GetParam();
  Screen(80, c.rows);
  auto lines = NumberedLines(c.lines);
  for (size_t i = 0; i < lines.size(); i += 37) lines[i].clear();  // some empty lines
  for (size_t i = 5; i < lines.size(); i += 91) lines[i] += std::string(120, 'w');  // long ones
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + EndOfLine(c.ends, i);
  Open(bytes);
  const int page = c.rows - 3;
  Model model{lines, page};
  for (auto& l : model.lines) l = l.substr(0, 78);

  // A deterministic walk: runs of each key, so that every chunk boundary is
  // crossed in both directions and by single lines and pages.
  std::vector<std::string> walk;
  uint32_t seed = 12345;
  const char* keys[] = {"{Down}", "{Up}", "{PgDn}", "{PgUp}", "{Enter}", " ", "{Home}", "{End}"};
  const int weights[] = {30, 30, 20, 20, 6, 6, 1, 1};
  for (int step = 0; step < 600; ++step) {
    seed = seed * 1103515245u + 12345u;
    int pick = static_cast<int>((seed >> 16) % 114);
    int k = 0;
    while (pick >= weights[k]) pick -= weights[k++];
    const int run = 1 + static_cast<int>((seed >> 8) % 7);
    for (int r = 0; r < run; ++r) walk.push_back(keys[k]);
  }
  std::string script;
  for (const auto& k : walk) script += k;
  View(script);
  ASSERT_EQ(dev_->waits.size(), walk.size() + 1);
  EXPECT_EQ(Page(0, 2, page), Expected(model.lines, 1, page));
  for (size_t i = 0; i < walk.size(); ++i) {
    model.Key(walk[i]);
    ASSERT_EQ(Page(i + 1, 2, page), Expected(model.lines, model.top, page))
        << "after key " << i << " " << walk[i] << ", model top " << model.top;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ViewTextModel,
    ::testing::Values(ModelCase{"Rows25", 25, 1000}, ModelCase{"Rows60", 60, 1500},
                      ModelCase{"Rows25ShortLastChunk", 25, 115},
                      ModelCase{"Rows25Lf", 25, 1000, LineEnds::Lf},
                      ModelCase{"Rows60Lf", 60, 1500, LineEnds::Lf},
                      ModelCase{"Rows25ShortLastChunkLf", 25, 115, LineEnds::Lf},
                      ModelCase{"Rows25Mixed", 25, 1000, LineEnds::Mixed},
                      ModelCase{"Rows60Mixed", 60, 1500, LineEnds::Mixed},
                      ModelCase{"Rows25Cr", 25, 1000, LineEnds::Cr}),
    [](const auto& info) { return std::string(info.param.name); });

// End, PgUp and Up from the end of a document longer than a chunk, with
// each kind of line end: the last page has the last line on the last row,
// and every step back shows the lines just before, across chunk starts.
class ViewTextEnds : public ViewTextTest, public ::testing::WithParamInterface<LineEnds> {};

TEST_P(ViewTextEnds, EndThenBackAcrossChunks) {
  const auto lines = NumberedLines(333);
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) bytes += lines[i] + EndOfLine(GetParam(), i);
  Open(bytes);
  View("{End}{PgUp}{PgUp}{PgUp}{PgUp}{PgUp}{Up}{Up}{End}{Up}");
  const int tops[] = {1, 312, 290, 268, 246, 224, 202, 201, 200, 312, 311};
  for (size_t w = 0; w < std::size(tops); ++w)
    EXPECT_EQ(Page(w, 2, 22), Expected(lines, tops[w], 22)) << "wait " << w;
  EXPECT_EQ(Utf8Row(dev_->waits.at(1), 23, 2, 10), "Line 0333");
}

std::string EndsName(const ::testing::TestParamInfo<LineEnds>& info) {
  static const char* const kNames[] = {"CrLf", "Lf", "Cr", "Mixed"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ViewTextEnds,
                         ::testing::Values(LineEnds::CrLf, LineEnds::Lf, LineEnds::Cr,
                                           LineEnds::Mixed),
                         EndsName);

// End, then PgUp through 1500 empty lines to the text before them, then
// Up, Down and End again: each page is the model's. The empty lines end in
// CR LF, in LF CR, or in CR LF with a lone CR now and then (runs of CR and
// LF bytes of odd length); the page reached at the top shows that every
// step back counted the lines it passed.
struct EmptyRunCase {
  const char* name;
  const char* eol;
  int loneCrEvery;  // 0: none
};

class ViewTextEmptyRun : public ViewTextTest, public ::testing::WithParamInterface<EmptyRunCase> {};

TEST_P(ViewTextEmptyRun, EndAndPgUpThroughEmptyLines) {
  const EmptyRunCase& c = GetParam();
  std::vector<std::string> lines = NumberedLines(5);
  lines.resize(5 + 1500);
  for (const auto& l : NumberedLines(40)) lines.push_back("After " + l);
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i)
    bytes += lines[i] + (c.loneCrEvery != 0 && i % static_cast<size_t>(c.loneCrEvery) == 0
                             ? std::string("\r")
                             : std::string(c.eol));
  Open(bytes);
  Model model{lines, 22};
  std::vector<std::string> walk = {"{End}", "{Up}", "{Up}"};
  for (int i = 0; i < 1545 / 22 + 2; ++i) walk.push_back("{PgUp}");
  for (const char* k : {"{Down}", "{Down}", "{Up}", "{PgDn}", "{End}", "{PgUp}", "{Up}"})
    walk.push_back(k);
  std::string script;
  for (const auto& k : walk) script += k;
  View(script);
  ASSERT_EQ(dev_->waits.size(), walk.size() + 1);
  for (size_t i = 0; i < walk.size(); ++i) {
    model.Key(walk[i]);
    ASSERT_EQ(Page(i + 1, 2, 22), Expected(model.lines, model.top, 22))
        << "after key " << i << " " << walk[i] << ", model top " << model.top;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ViewTextEmptyRun,
                         ::testing::Values(EmptyRunCase{"CrLf", "\r\n", 0},
                                           EmptyRunCase{"LfCr", "\n\r", 0},
                                           EmptyRunCase{"CrLfLoneCr", "\r\n", 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer
