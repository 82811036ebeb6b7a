// String helpers used by every layer. Texts are byte strings of at most 255
// characters (the capacity of the system's counted strings); upper case
// means the ASCII letters a to z only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kMaxText = 255;

// Cuts a text to the 255 characters of a counted string.
std::string Cap255(std::string_view s);

// Replicate(): ch repeated n times; n <= 0 gives "", more than 255 gives 255.
std::string Replicate(uint8_t ch, int n);
// TrimText(): removes leading, then trailing blanks and NULs, in place.
void TrimText(std::string& s);
// NumToText(): decimal text of a signed 32-bit number.
std::string NumToText(int32_t n);
// TwoDigits(): at least two digits with 0 in front; longer texts keep their
// first two characters.
std::string TwoDigits(uint16_t n);
int32_t Smaller(int32_t a, int32_t b);
int32_t Larger(int32_t a, int32_t b);

// UpperByte(): the capital of a..z; every other byte as it is.
constexpr uint8_t UpperByte(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
constexpr char UpperChar(char c) {
  return static_cast<char>(UpperByte(static_cast<uint8_t>(c)));
}

// UpperText(): a copy with a..z turned into capitals.
std::string UpperText(std::string_view s);
// PadLeft(): exactly n characters, padded on the left with ch or cut to the
// first n characters.
std::string PadLeft(std::string_view s, int n, char ch);
// AddTrailingChar(): appends ch to a non-empty s unless s already ends with
// it; for a slash or backslash, a backslash unless s ends with either.
std::string AddTrailingChar(std::string_view s, char ch);

std::string HexByte(uint8_t v);
std::string HexWord(uint16_t v);
std::string HexLong(uint32_t v);

}  // namespace platform
