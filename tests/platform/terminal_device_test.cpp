// The terminal device on pipes: what it writes for refreshes, suspends and
// the end, the transcript at each wait, and the end-of-input rule.
#ifndef _WIN32
#include "platform/posix/terminal_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/keys.h"
#include "platform/posix/terminal_input.h"

namespace {

using platform::Cell;
using platform::MakeCell;
using platform::TerminalConfig;
using platform::TerminalDevice;

// A pipe whose read end never blocks; closes what is left open.
struct Pipe {
  // -1 marks an end that is closed or was never opened.
  int fd[2] = {-1, -1};
  Pipe() {
    EXPECT_EQ(::pipe(fd), 0);
    ::fcntl(fd[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (fd[0] >= 0) ::close(fd[0]);
    // Forgetting the number keeps the destructor from closing it again, when it might already
    // belong to another open file.
    fd[0] = -1;
  }
  // Also the way for a test to signal end of input: the reader gets the bytes still in the pipe
  // first and then the end.
  void CloseWrite() {
    if (fd[1] >= 0) ::close(fd[1]);
    fd[1] = -1;
  }
  void Put(const std::string& s) {
    EXPECT_EQ(::write(fd[1], s.data(), s.size()), (ssize_t)s.size());
  }
  // Returns all that was written since the last call. The read end does not block, so an empty
  // pipe gives "" at once, and tests use that to prove that nothing was written.
  std::string Take() {
    std::string s;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd[0], buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
    }
    return s;
  }
};

struct Screen {
  int w, h;
  std::vector<Cell> cells;
  int curCol = 1, curRow = 1;
  platform::CursorShape shape = platform::CursorShape::Underline;
  Screen(int width, int height) : w(width), h(height), cells(width * height, MakeCell(' ', 7)) {}
  // Columns and rows count from 1: on a screen 10 wide, (2,2) is index 10 + 2 - 1 = 11. The bytes
  // are cp437 codes, one per cell, and the text must fit on the screen.
  void Put(int col, int row, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      cells[(row - 1) * w + col - 1 + i] = MakeCell(static_cast<uint8_t>(bytes[i]), 0x07);
  }
  // The frame points into this screen's cells and does not copy them, so the screen must outlive
  // its use.
  platform::Frame Frame() const { return {cells.data(), w, h, curCol, curRow, shape, false}; }
};

TerminalConfig Config(int in, int out, bool draw, int w = 10, int h = 3) {
  TerminalConfig c;
  c.inFd = in;
  c.outFd = out;
  c.draw = draw;
  c.width = w;
  c.height = h;
  return c;
}

TEST(TerminalDevice, DrawsWithOneWritePerRefresh) {
  Pipe in, out;
  TerminalDevice dev(Config(in.fd[0], out.fd[1], true));
  // The constructor itself writes two mode switches: Alt is to send an ESC prefix, and automatic
  // wrap goes off. Taking them here keeps them out of the later comparisons.
  EXPECT_EQ(out.Take(), "\x1b[?1036h\x1b[?7l");
  Screen s(10, 3);
  s.Put(1, 1, "hello");
  // The constructor has already written, so calls are counted from here.
  const uint64_t before = dev.WriteCalls();
  dev.Present(s.Frame());
  EXPECT_EQ(dev.WriteCalls(), before + 1);
  const std::string first = out.Take();
  EXPECT_NE(first.find("hello"), std::string::npos);
  s.Put(2, 2, "x");
  dev.Present(s.Frame());
  EXPECT_EQ(dev.WriteCalls(), before + 2);
  EXPECT_EQ(out.Take(), "\x1b[2;2Hx\x1b[H");  // the cell, then the cursor back to (1,1)
}

// The end: default attributes, then the cursor where the program put it
// and the rest of the screen erased in the terminal's own colours, then the
// modes given back; once.
TEST(TerminalDevice, ShutdownLeavesTheCursorAndRestoresOnce) {
  Pipe in, out;
  TerminalDevice dev(Config(in.fd[0], out.fd[1], true));
  Screen s(10, 3);
  s.shape = platform::CursorShape::Hidden;
  dev.Present(s.Frame());
  out.Take();
  s.curCol = 1, s.curRow = 3;
  dev.Present(s.Frame());  // hidden: the cursor is not moved yet
  EXPECT_EQ(out.Take(), "");
  dev.Shutdown();
  EXPECT_EQ(out.Take(), "\x1b[0m\x1b[3H\x1b[J\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036l\x1b[?7h");
  dev.Shutdown();
  dev.Present(s.Frame());
  EXPECT_EQ(out.Take(), "");  // nothing after the end
  EXPECT_EQ(dev.ReadKey(s.Frame()), keys::kEsc);
}

// An end after a failure: with kept rows the attributes are reset, the
// rows below them erased and the cursor left at the first of them (the
// report follows there); without, a fresh line below everything drawn.
TEST(TerminalDevice, FailureEndKeepsTheTopRowsOnly) {
  const struct {
    int kept;  // -1: not set
    std::string end;
  } cases[] = {
      {4, "\x1b[0m\x1b[5;1H\x1b[J"},
      {0, "\x1b[0m\x1b[1;1H\x1b[J"},
      {-1, "\x1b[0m\x1b[999;1H\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    Pipe in, out;
    TerminalDevice dev(Config(in.fd[0], out.fd[1], true));
    Screen s(10, 3);
    dev.Present(s.Frame());
    out.Take();
    if (c.kept >= 0) dev.SetKeptRows(c.kept);
    dev.ShutdownAfterFailure();
    EXPECT_EQ(out.Take(), c.end + "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036l\x1b[?7h");
  }
}

// A normal end with kept rows: from the cursor on, or from below the kept
// rows when the cursor was left in them.
TEST(TerminalDevice, NormalEndNeverErasesTheKeptRows) {
  const struct {
    int row;  // where the program left the cursor
    std::string end;
  } cases[] = {
      {3, "\x1b[0m\x1b[5H\x1b[J"},  // in the kept rows: from row 5
      {5, "\x1b[0m\x1b[5H\x1b[J"},
      {6, "\x1b[0m\x1b[6H\x1b[J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Pipe in, out;
    TerminalDevice dev(Config(in.fd[0], out.fd[1], true, 10, 8));
    Screen s(10, 8);
    s.shape = platform::CursorShape::Hidden;
    dev.Present(s.Frame());
    dev.SetKeptRows(4);
    s.curRow = c.row;
    dev.Present(s.Frame());
    out.Take();
    dev.Shutdown();
    EXPECT_EQ(out.Take(), c.end + "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036l\x1b[?7h");
  }
}

TEST(TerminalDevice, SuspendGivesBackResumeRepaintsEverything) {
  Pipe in, out;
  TerminalDevice dev(Config(in.fd[0], out.fd[1], true, 4, 2));
  Screen s(4, 2);
  s.Put(1, 1, "ab");
  dev.Present(s.Frame());
  out.Take();
  dev.Suspend();
  EXPECT_EQ(out.Take(), "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036l\x1b[?7h");
  dev.Present(s.Frame());  // the child owns the terminal: nothing drawn
  EXPECT_EQ(out.Take(), "");
  dev.Resume();
  EXPECT_EQ(out.Take(), "\x1b[?1036h\x1b[?7l");
  dev.Present(s.Frame());
  const std::string again = out.Take();
  // The prefix is 4 + 3 + 4 = 11 characters: reset the colours, go home, clear the screen. The
  // device must forget what it drew before, as the child may have overwritten it.
  EXPECT_EQ(again.substr(0, 11), "\x1b[0m\x1b[H\x1b[2J");
  // The row appears at its full width of 4, spaces included, though the screen has not changed
  // since the first Present.
  EXPECT_NE(again.find("ab  "), std::string::npos);
  EXPECT_NE(again.find("\x1b[4 q\x1b[?25h"), std::string::npos);
}

TEST(TerminalDevice, TranscriptAtEachWait) {
  Pipe in, out;
  TerminalDevice dev(Config(in.fd[0], out.fd[1], false));
  EXPECT_EQ(out.Take(), "");  // no escape sequences at all
  Screen s(10, 3);
  s.Put(1, 1, "Welcome");
  dev.Present(s.Frame());
  EXPECT_EQ(out.Take(), "");  // drawing writes nothing
  in.Put("y");
  EXPECT_EQ(dev.ReadKey(s.Frame()), 'y');
  EXPECT_EQ(out.Take(), "Welcome\n");
  // Only this row differs from the last wait, so "Welcome" is not repeated. The expected output
  // has the shade bytes as UTF-8 and no trailing spaces.
  s.Put(1, 3, "\xB1\xB1 done  ");
  in.Put("\r");
  EXPECT_EQ(dev.ReadKey(s.Frame()), keys::kEnter);
  EXPECT_EQ(out.Take(), "\u2592\u2592 done\n");
  in.Put("n");
  EXPECT_EQ(dev.ReadKey(s.Frame()), 'n');
  EXPECT_EQ(out.Take(), "");  // nothing changed since the last wait
  dev.Shutdown();
  EXPECT_EQ(out.Take(), "");
}

TEST(TerminalDevice, PipedKeysThenEscForever) {
  Pipe in, out;
  TerminalDevice dev(Config(in.fd[0], out.fd[1], false));
  in.Put("a\x1b[B\x1b");
  // The end of input settles the lone ESC, which can no longer begin a sequence.
  in.CloseWrite();
  Screen s(10, 3);
  EXPECT_TRUE(dev.KeyAvailable());
  EXPECT_EQ(dev.ReadKey(s.Frame()), 'a');
  EXPECT_EQ(dev.ReadKey(s.Frame()), keys::Ext(keys::kDown));
  EXPECT_EQ(dev.ReadKey(s.Frame()), keys::kEsc);  // the lone ESC at the end
  EXPECT_FALSE(dev.KeyAvailable());               // so key-dropping loops end
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dev.ReadKey(s.Frame()), keys::kEsc);
}

// Once the input has ended, Read still succeeds and gives Esc each time, so a caller waiting for a
// key cannot hang. Whatever is unfinished at the end is dropped, except for a lone ESC, which
// counts as a key of its own.
TEST(KeyReader, EndOfInputIsEscForever) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;  // before the Esc that never ends
  } const cases[] = {
      {"empty input", "", {}},
      {"letters", "yn", {'y', 'n'}},
      {"lines", "y\n\n", {'y', keys::kEnter, keys::kEnter}},
      {"lone ESC at the end", "\x1b", {keys::kEsc}},
      {"unfinished sequence at the end", "x\x1b[1;", {'x'}},
      {"cut UTF-8 at the end", "x\xc3", {'x'}},
  };
  for (const Case& c : cases) {
    Pipe p;
    // All bytes must fit in the pipe's buffer, as nothing reads them until the write end is
    // closed.
    p.Put(c.bytes);
    p.CloseWrite();
    platform::KeyReader reader(p.fd[0]);
    for (int want : c.keys) {
      int key = 0;
      ASSERT_TRUE(reader.Read(key)) << c.name;
      EXPECT_EQ(key, want) << c.name;
    }
    for (int i = 0; i < 3; ++i) {
      int key = 0;
      ASSERT_TRUE(reader.Read(key)) << c.name;
      EXPECT_EQ(key, keys::kEsc) << c.name;
    }
    EXPECT_TRUE(reader.Ended()) << c.name;
    EXPECT_FALSE(reader.Available()) << c.name;
  }
}

TEST(KeyReader, SequenceSplitAcrossReads) {
  Pipe p;
  platform::KeyReader reader(p.fd[0]);
  p.Put("\x1b[1;");
  // The rest comes once the reader has taken the first part.
  std::thread rest([&p] {
    // Starts at 1 to enter the loop. FIONREAD then sets it to the number of unread bytes, and 0
    // means that the reader has taken the first part, so the two parts cannot merge into one read.
    int left = 1;
    while (left > 0 && ::ioctl(p.fd[0], FIONREAD, &left) == 0) std::this_thread::yield();
    p.Put("5C");
  });
  int key = 0;
  ASSERT_TRUE(reader.Read(key));
  rest.join();
  EXPECT_EQ(key, keys::Ext(keys::kCtrlRight));
}

TEST(KeyReader, LoneEscAfterItsWait) {
  Pipe p;
  platform::KeyReader reader(p.fd[0]);
  p.Put("\x1b");
  EXPECT_TRUE(reader.Available());  // resolved by the short wait
  int key = 0;
  ASSERT_TRUE(reader.Read(key));
  EXPECT_EQ(key, keys::kEsc);
  EXPECT_FALSE(reader.Available());
  // The write end is still open, so the Esc came from the wait running out and not from the end of
  // input.
  EXPECT_FALSE(reader.Ended());
}

TEST(TerminalSize, FallbackWhenNotATerminal) {
  Pipe p;
  // Starting at 0 shows that the fallback size is really stored: a pipe has no window size to ask
  // for.
  int w = 0, h = 0;
  platform::TerminalSize(p.fd[0], w, h);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 25);
}

}  // namespace
#endif
