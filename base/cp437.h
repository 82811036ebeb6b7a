// Code page 437 to Unicode, for backends that show cells on a UTF-8
// terminal, and to what a terminal limited to ASCII can show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

extern const char32_t kCp437ToUnicode[256];
// kCp437ToAscii: the printable ASCII character that comes nearest to each
// glyph (byte 0 a blank).
extern const char kCp437ToAscii[256];
// kCp437ToAcs: the letter of the VT100 alternate character set that draws
// each glyph ('q' a horizontal line, 'l' a top-left corner, 'a' a shade,
// '0' a block ...), 0 for a glyph the set lacks.
extern const char kCp437ToAcs[256];

// The glyph of one code page 437 byte, in UTF-8.
std::string Cp437ToUtf8(uint8_t byte);
// NameForDisplay(): a name (UTF-8, as the file layer takes it) as the code
// page 437 bytes that show it on the screen: ASCII stays, every other
// character becomes the byte whose glyph it is, or '?' when code page 437
// has none. Bytes that are not UTF-8 stay as they are.
std::string NameForDisplay(std::string_view name);
// Utf8ToCp437(): the code page 437 byte (0x80-0xFF) whose glyph is cp, or 0
// when the upper half of the table has no such glyph.
uint8_t Utf8ToCp437(char32_t cp);
// DecodeUtf8(): the code point of the UTF-8 sequence at the start of
// `text` in `cp`, and its length in bytes; 0 for none that is valid (empty,
// a byte that begins no sequence, overlong, a surrogate, beyond U+10FFFF,
// cut short), `cp` then undefined.
size_t DecodeUtf8(std::string_view text, char32_t& cp);
// Appends a code point to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform
