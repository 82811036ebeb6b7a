// The terminal console device for POSIX. Output: drawn on a terminal by the
// renderer (one write() per refresh), or, when standard output is not a
// terminal, a plain-text transcript of the rows that changed, written at
// each wait for a key (and only then: what changes after the last wait is
// not written). A transcript that cannot be written in full (other than to
// a closed descriptor; a reader that went away ends the run) is left off
// from there, and Shutdown() says so in one line on standard error. Input: key bytes from the
// terminal in raw mode or from a pipe, through the key decoder; Esc forever once the input ends.
// Frame::full is not needed: the renderer always sends the difference to
// what the terminal shows.
//
// When the terminal changes size during the run, the console takes the new
// size at its next wait for a key (TakeNewSize; ReadKey answers
// kScreenResized, no key used up) and the program lays its screen out
// anew; until then the frames of the old size are drawn at the top left,
// cut to the terminal. A terminal smaller than the minimum size (the start
// size unless SetMinimumSize says another) shows nothing of the screen:
// one line says what size is needed, and ReadKey() hands out no key (the
// keys stay unread, in order) until the terminal is large enough again;
// then the screen is drawn whole and the keys go on. Drawing never waits,
// so work under way goes on meanwhile.
//
// Cells are drawn in UTF-8 or, where the locale is not UTF-8, in the ASCII
// and alternate character set of TerminalGlyphs; a terminal without
// colours gets the monochrome look and IsMono() says so. At the end the
// attributes are reset and the rest of the screen is erased in the
// terminal's own colours (see Shutdown, SetKeptRows).
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/posix/terminal_input.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/terminal_render.h"
#include "platform/term/transcript.h"

namespace platform {

struct TerminalConfig {
  int inFd = 0;             // key input
  int outFd = 1;            // screen output or transcript
  bool rawInput = false;    // inFd is a terminal: switch it to raw mode
  struct termios saved {};  // its modes as found (with rawInput)
  bool draw = true;         // outFd is a terminal to draw on; else transcript
  int width = 80, height = 25;
  CursorDialect dialect = CursorDialect::Decscusr;
  TerminalGlyphs glyphs;  // UTF-8 in colour unless the start says otherwise
  bool guard = false;     // install the process's signal guard
  // The input terminal's own key sequences (its terminfo entry); empty:
  // the decoder's built-in table alone.
  std::vector<TermKey> termKeys;
};

class TerminalDevice : public ConsoleDevice {
 public:
  // Takes the terminal at once: raw input modes, autowrap off, Alt as ESC
  // (and the signal guard when config.guard is set).
  explicit TerminalDevice(const TerminalConfig& config);
  ~TerminalDevice() override;

  int Width() const override { return layoutWidth_; }
  int Height() const override { return layoutHeight_; }
  bool IsMono() const override { return config_.glyphs.Mono; }
  bool TakeNewSize(int& width, int& height) override;
  void SetMinimumSize(int width, int height) override;
  void SetKeptRows(int rows) override;
  void Present(const Frame& frame) override;
  // AwaitKey(): moves the terminal's cursor to the console cursor (a hidden
  // cursor too: the renderer leaves it where the last cell was drawn).
  void AwaitKey(const Frame& frame) override;
  bool KeyAvailable() override;
  bool InputEnded() override;
  int ReadKey(const Frame& frame) override;
  void Sleep(int ms) override { SleepMs(ms); }
  void Suspend() override;
  void Resume() override;
  // Shutdown(): the cursor where the program put it, and from there to the
  // end of the screen the terminal's own colours (attributes reset, then
  // erased); a cursor left in the kept rows (SetKeptRows) goes below them
  // first.
  void Shutdown() override;
  // ShutdownAfterFailure(): gives the terminal back with the cursor on a
  // fresh line below what was drawn (the report follows there); with kept
  // rows set, below those rows, the rest erased as Shutdown does.
  void ShutdownAfterFailure() override;

  // The number of write() calls made so far (one per refresh that changed
  // anything).
  uint64_t WriteCalls() const { return writeCalls_; }

 private:
  void Write(const std::string& data);
  // Writes the transcript of one wait; a reader that went away raises the
  // run-time failure of a console write.
  void WriteTranscript(const std::string& text);
  void CheckRepaint();
  // Reads the terminal's size again (after a resize).
  void MeasureTerminal();
  bool TooSmall() const { return shownWidth_ < minWidth_ || shownHeight_ < minHeight_; }
  // The terminal has a size other than the frames' that the program can use.
  bool ResizeWaiting() const {
    return !TooSmall() && (shownWidth_ != layoutWidth_ || shownHeight_ != layoutHeight_);
  }
  // Renders the frame cut to the terminal's size.
  void RenderFitted(const Frame& frame);
  // Draws the one-line notice of a terminal that is too small (once per size).
  void ShowTooSmall();
  // Draws the frame whole (after a resize, a stop, a notice).
  void Repaint(const Frame& frame);
  void Leave(bool failed);

  TerminalConfig config_;
  TerminalModes modes_;
  TerminalRenderer renderer_;
  Transcript transcript_;
  KeyReader reader_;
  std::string out_;
  int cursorCol_ = 1, cursorRow_ = 1;
  bool suspended_ = false;
  bool shut_ = false;
  uint64_t writeCalls_ = 0;
  int transcriptError_ = 0;                 // errno of the transcript write that failed
  int shownWidth_ = 0, shownHeight_ = 0;    // the terminal's size now
  int layoutWidth_ = 0, layoutHeight_ = 0;  // the size of the console's frames
  int minWidth_ = 0, minHeight_ = 0;        // below it: the notice
  int keptRows_ = 0;                        // rows an end never erases
  std::vector<Cell> fitted_;                // a frame cut to the terminal
  bool noticeShown_ = false;                // the notice stands on the terminal
};

// TooSmallNotice(): the notice's text for a terminal of width x height on
// which a screen of needWidth x needHeight is drawn: the longest of its
// forms that fits the width ("the terminal is 40x10; it needs at least
// 80x24", "terminal 40x10, needs 80x24", "40x10, needs 80x24", "40x10 <
// 80x24"), else the two sizes on rows of their own, "\r\n" between rows.
std::string TooSmallNotice(int width, int height, int needWidth, int needHeight);

// LocaleIsUtf8(): the character set of the environment's locale (LC_ALL,
// LC_CTYPE, LANG) is UTF-8; for a locale that is not installed, its name
// says so.
bool LocaleIsUtf8();

// TerminalSize(): the size of the terminal on fd, each axis capped at 255;
// 80 x 25 when it cannot be read (or reads as 0).
void TerminalSize(int fd, int& width, int& height);

}  // namespace platform
