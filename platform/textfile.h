// The buffered text file shared by the whole system. The buffer always holds
// the bytes just before the handle's file pointer: with R the raw position,
// buffer[0 .. bufEnd) are the file's bytes R-bufEnd .. R-1, and the next
// unread byte is at R - bufEnd + bufPos. While the file is open for output
// the buffer instead collects the bufPos bytes not yet written (bufEnd 0).
//
// Every operation follows the I/O result convention. Opening a TextFile that
// is still open gives 102; an operation on a closed one 103; reading a file
// open for output 104, writing one open for input 105.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

enum class TextMode { Closed, Input, Output, InOut };

struct TextFile {
  FileHandle handle = kNoFile;
  TextMode mode = TextMode::Closed;
  int32_t bufCap = 128;
  int32_t bufEnd = 0;
  int32_t bufPos = 0;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(128);
  std::string name;
};

// Gives the file a buffer of `size` bytes (at least 1) before it is opened;
// an open file keeps its buffer.
void TextSetBuffer(TextFile& f, int32_t size);
// Opens an existing file for reading.
void TextReset(TextFile& f, std::string_view name);
// Creates (or truncates) a file for writing.
void TextRewrite(TextFile& f, std::string_view name);
// Opens an existing file for writing at its end.
void TextAppend(TextFile& f, std::string_view name);
// Opens a device (the printer) for writing without ever creating a file.
// Writes go to the end, so a plain file standing in for the device is
// added to, never overwritten.
void TextOpenDevice(TextFile& f, std::string_view devicePath);
// Flushes pending output and closes the file; the file is closed afterwards
// even when the flush or the close failed (the first failure is left).
void TextClose(TextFile& f);

// Refills an exhausted buffer from the raw position (reads up to bufCap
// bytes there: bufEnd = the count, bufPos = 0); a buffer with unread bytes
// is left alone. Returns false when nothing more could be read.
bool TextFill(TextFile& f);
// The text layer's end-of-file test: refills an exhausted buffer first; true
// when nothing is left or the next byte is Ctrl-Z (26).
bool TextEof(TextFile& f);

// Output (buffered; written on flush, on close and when the buffer is full).
// A failed write drops the bytes it held.
void TextWrite(TextFile& f, std::string_view text);
// The text followed by the system's line end, CR LF.
void TextWriteLn(TextFile& f, std::string_view text = {});
void TextFlush(TextFile& f);

}  // namespace platform
