// Code page 437 to Unicode, for backends that show cells on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

extern const char32_t kCp437ToUnicode[256];

// The glyph of one code page 437 byte, in UTF-8.
std::string Cp437ToUtf8(uint8_t byte);
// Appends a code point to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform
