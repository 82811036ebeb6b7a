// The buffered text file shared by the whole system. The buffer always holds
// the bytes just before the handle's file pointer: with R the raw position,
// buffer[0 .. bufEnd) are the file's bytes R-bufEnd .. R-1, and the next
// unread byte is at R - bufEnd + bufPos.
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

// Gives the file a buffer of `size` bytes (before opening it).
void TextSetBuffer(TextFile& f, int32_t size);
// Opens an existing file for reading.
void TextReset(TextFile& f, std::string_view name);
// Creates (or truncates) a file for writing.
void TextRewrite(TextFile& f, std::string_view name);
// Opens an existing file for writing at its end.
void TextAppend(TextFile& f, std::string_view name);
// Opens a device (the printer) for writing without ever creating a file.
void TextOpenDevice(TextFile& f, std::string_view devicePath);
void TextClose(TextFile& f);

// Refills an exhausted buffer from the raw position (reads up to bufCap
// bytes there). Returns false when nothing more could be read.
bool TextFill(TextFile& f);
// The text layer's end-of-file test: refills an exhausted buffer first; true
// when nothing is left or the next byte is Ctrl-Z (26).
bool TextEof(TextFile& f);

// Output (buffered; written on flush, on close and when the buffer is full).
void TextWrite(TextFile& f, std::string_view text);
void TextWriteLn(TextFile& f, std::string_view text = {});
void TextFlush(TextFile& f);

}  // namespace platform
