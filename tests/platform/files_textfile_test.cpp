// The buffered text file: the buffer invariant on reading, the end-of-file
// test with Ctrl-Z, buffered output and the device open.
#include <gtest/gtest.h>

#include <string>

#include "platform/fault_injection.h"
#include "platform/files.h"
#include "platform/files_support.h"
#include "platform/io_result.h"
#include "platform/textfile.h"

namespace {

using files_test::FilesTest;

class TextFileTest : public FilesTest {};

TEST_F(TextFileTest, BufferHoldsTheBytesBeforeTheRawPosition) {
  const std::string text = "0123456789abcdefghij";  // 20 bytes: five fills of 4 and one of 0
  tmp.Write("t.txt", text);
  platform::TextFile f;
  platform::TextSetBuffer(f, 4);
  platform::TextReset(f, tmp.Path("t.txt"));
  ASSERT_EQ(platform::IoResult(), 0);
  std::string seen;
  int fills = 0;
  // TextEof does the reading: when the buffer is used up, it loads the next block before it
  // answers.
  while (!platform::TextEof(f)) {
    ++fills;
    // The raw position lies behind the whole block, not at the next unread byte. After the second
    // fill it is 8 with bufEnd 4, so the buffer must hold bytes 4 to 7, "4567".
    const int64_t raw = platform::FilePos(f.handle);
    ASSERT_EQ(platform::IoResult(), 0);
    // buffer[0 .. bufEnd) are the file's bytes raw-bufEnd .. raw-1.
    EXPECT_EQ(std::string(f.buffer.begin(), f.buffer.begin() + f.bufEnd),
              text.substr(static_cast<size_t>(raw - f.bufEnd), static_cast<size_t>(f.bufEnd)));
    EXPECT_EQ(f.bufPos, 0);
    seen.append(f.buffer.begin(), f.buffer.begin() + f.bufEnd);
    // Without this the block would still count as unread, TextEof would not load another, and the
    // loop would not end.
    f.bufPos = f.bufEnd;  // consume the block
  }
  // The fill that gets no bytes makes TextEof true, so it ends the loop before it is counted.
  EXPECT_EQ(fills, 5);
  EXPECT_EQ(seen, text);
  EXPECT_EQ(platform::IoResult(), 0);
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(TextFileTest, FillLeavesUnreadBytesAlone) {
  tmp.Write("t.txt", "abcdef");
  platform::TextFile f;
  platform::TextSetBuffer(f, 4);
  platform::TextReset(f, tmp.Path("t.txt"));
  EXPECT_TRUE(platform::TextFill(f));
  f.bufPos = 2;
  // Two bytes are still unread, so the call reports success without reading or moving anything.
  // Refilling here would lose "cd".
  EXPECT_TRUE(platform::TextFill(f));
  EXPECT_EQ(f.bufPos, 2);
  EXPECT_EQ(f.bufEnd, 4);
  f.bufPos = 4;
  // Now the block is used up, and the second fill gets the two bytes left of the six.
  EXPECT_TRUE(platform::TextFill(f));
  EXPECT_EQ(f.bufEnd, 2);
  f.bufPos = 2;
  EXPECT_FALSE(platform::TextFill(f));
  EXPECT_EQ(f.bufEnd, 0);
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
}

// Ctrl-Z ends the text only when it is the next unread byte: "a\x1a" is not at its end until the
// "a" has been consumed. One literal is split before "b" because the escape would otherwise take
// that letter as another hex digit.
TEST_F(TextFileTest, EofAtEndAndAtCtrlZ) {
  struct Case {
    std::string bytes;
    int skip;  // bytes consumed before the test
    bool eof;
  } cases[] = {
      {"", 0, true},
      {"a", 0, false},
      {"a", 1, true},
      {"\x1a", 0, true},
      {"a\x1a", 0, false},
      {"a\x1a"
       "b",
       1, true},
      {"abcd\x1a", 4, true},  // Ctrl-Z first in the next block
  };
  for (const auto& c : cases) {
    tmp.Write("t.txt", c.bytes);
    platform::TextFile f;
    platform::TextSetBuffer(f, 4);
    platform::TextReset(f, tmp.Path("t.txt"));
    // Consumes a byte by advancing bufPos, after TextEof has made sure one is loaded. For
    // "abcd\x1a" four steps use up the first block, so the check below has to load the next one to
    // see the Ctrl-Z.
    for (int i = 0; i < c.skip; ++i) {
      ASSERT_FALSE(platform::TextEof(f));
      ++f.bufPos;
    }
    EXPECT_EQ(platform::TextEof(f), c.eof) << c.bytes << " after " << c.skip;
    platform::TextClose(f);
    EXPECT_EQ(platform::IoResult(), 0);
  }
}

TEST_F(TextFileTest, OutputIsBufferedUntilFullFlushOrClose) {
  platform::TextFile f;
  platform::TextSetBuffer(f, 8);
  platform::TextRewrite(f, tmp.Path("out.txt"));
  platform::TextWriteLn(f, "A");
  EXPECT_EQ(tmp.Read("out.txt"), "");  // still in the buffer
  // Three bytes are waiting and ten arrive. The first eight, "A\r\n01234", fill the buffer and go
  // out, while "56789" stays until the flush.
  platform::TextWrite(f, "0123456789");
  EXPECT_EQ(tmp.Read("out.txt"), "A\r\n01234");  // one full buffer written
  platform::TextFlush(f);
  EXPECT_EQ(tmp.Read("out.txt"), "A\r\n0123456789");
  platform::TextWriteLn(f);
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(tmp.Read("out.txt"), "A\r\n0123456789\r\n");
  EXPECT_EQ(f.mode, platform::TextMode::Closed);
}

TEST_F(TextFileTest, AppendAddsAtTheEnd) {
  tmp.Write("log.txt", "one\r\n");
  platform::TextFile f;
  // The upper-case name must reach the existing log.txt, or the text would not end up behind
  // "one".
  platform::TextAppend(f, tmp.Path("LOG.TXT"));
  platform::TextWriteLn(f, "two");
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(tmp.Read("log.txt"), "one\r\ntwo\r\n");
  // Appending needs an existing file: a missing one gives 2 and is not created. The same f is
  // reused here after its close.
  platform::TextAppend(f, tmp.Path("missing.txt"));
  EXPECT_EQ(platform::IoResult(), 2);
  EXPECT_FALSE(tmp.Exists("missing.txt"));
}

TEST_F(TextFileTest, DeviceIsNeverCreatedNorOverwritten) {
#ifdef _WIN32
  GTEST_SKIP() << "\"lpt1\" is the printer itself, never a file, on Windows";
#endif
  platform::TextFile f;
  platform::TextOpenDevice(f, tmp.Path("lpt1"));
  EXPECT_EQ(platform::IoResult(), 2);
  EXPECT_FALSE(tmp.Exists("lpt1"));
  EXPECT_EQ(f.mode, platform::TextMode::Closed);
  tmp.Write("lpt1", "kept");
  // An existing plain file stands in for the device. Its old content has to survive, so the output
  // lands behind "kept".
  platform::TextOpenDevice(f, tmp.Path("LPT1"));
  platform::TextWriteLn(f, "page");
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(tmp.Read("lpt1"), "keptpage\r\n");
  platform::TextOpenDevice(f, "/dev/null");
  platform::TextWriteLn(f, "page");
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(TextFileTest, ModeErrors) {
  tmp.Write("t.txt", "x");
  platform::TextFile f;
  platform::TextWrite(f, "x");
  EXPECT_EQ(platform::IoResult(), 103);
  // TextEof answers true when it cannot read, so a loop that runs until the end of the file stops
  // on a failure too.
  EXPECT_TRUE(platform::TextEof(f));
  EXPECT_EQ(platform::IoResult(), 103);
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 103);
  platform::TextReset(f, tmp.Path("t.txt"));
  platform::TextWrite(f, "x");
  // The file is open for reading, so the write is refused, but it stays open. That is why the next
  // reset gives 102.
  EXPECT_EQ(platform::IoResult(), 105);
  platform::TextReset(f, tmp.Path("t.txt"));
  EXPECT_EQ(platform::IoResult(), 102);
  platform::TextClose(f);
  platform::TextRewrite(f, tmp.Path("u.txt"));
  // The opposite case: a file open for output has nothing to read, so the answer is true with 104
  // pending.
  EXPECT_TRUE(platform::TextEof(f));
  EXPECT_EQ(platform::IoResult(), 104);
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(TextFileTest, FailedFlushOnCloseStillCloses) {
  platform::TextFile f;
  platform::TextRewrite(f, tmp.Path("out.txt"));
  // Four bytes stay in the buffer, so the first file operation after the failure is armed is the
  // write made by the close.
  platform::TextWrite(f, "lost");
  platform::InjectFileFailure(1, 101);  // the flush's write
  platform::TextClose(f);
  EXPECT_EQ(platform::IoResult(), 101);
  // The file's name can still be read after IoResult has taken the number.
  EXPECT_EQ(platform::IoResultFile(), tmp.Path("out.txt"));
  // Both the mode and the handle are reset although the text could not be written.
  EXPECT_EQ(f.mode, platform::TextMode::Closed);
  EXPECT_EQ(f.handle, platform::kNoFile);
}

}  // namespace
