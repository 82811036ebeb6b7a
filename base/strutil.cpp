/*
 * These text helpers share no state and return new strings, except TrimText, which edits its
 * argument. The hex functions build on each other: HexLong joins two HexWord results, and HexWord
 * two HexByte results, high part first.
 */
#include "base/strutil.h"

#include <algorithm>

namespace platform {

std::string Cap255(std::string_view s) {
  return std::string(s.substr(0, kMaxText));
}

std::string Replicate(uint8_t ch, int n) {
  if (n <= 0) return {};
  return std::string(static_cast<size_t>(std::min(n, static_cast<int>(kMaxText))),
                     static_cast<char>(ch));
}

void TrimText(std::string& s) {
  auto isPad = [](char c) { return c == ' ' || c == '\0'; };
  // Leading pads are counted first and erased in one step; a text of pads only is then empty,
  // which the second loop checks before it calls back().
  size_t b = 0;
  while (b < s.size() && isPad(s[b])) ++b;
  s.erase(0, b);
  while (!s.empty() && isPad(s.back())) s.pop_back();
}

std::string NumToText(int32_t n) {
  return std::to_string(n);
}

std::string TwoDigits(uint16_t n) {
  std::string s = std::to_string(n);
  // 7 becomes "07", while 1995 is cut to "19" below.
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s.substr(0, 2);
}

int32_t Smaller(int32_t a, int32_t b) {
  return a < b ? a : b;
}
int32_t Larger(int32_t a, int32_t b) {
  return a > b ? a : b;
}

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

std::string PadLeft(std::string_view s, int n, char ch) {
  if (n <= 0) return {};
  const size_t want = static_cast<size_t>(n);
  // The cut keeps the left end: "12345" with n = 3 gives "123", not the last digits.
  if (s.size() >= want) return std::string(s.substr(0, want));
  return std::string(want - s.size(), ch) + std::string(s);
}

std::string AddTrailingChar(std::string_view s, char ch) {
  std::string out(s);
  if (out.empty()) return out;
  const char last = out.back();
  if (ch == '/' || ch == '\\') {
    if (last != '/' && last != '\\') out += '\\';
  } else if (last != ch) {
    out += ch;
  }
  return out;
}

std::string HexByte(uint8_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[v >> 4], kDigits[v & 0x0F]};
}

std::string HexWord(uint16_t v) {
  // The cast keeps the low byte, so 0x12AB gives "12" and "AB".
  return HexByte(static_cast<uint8_t>(v >> 8)) + HexByte(static_cast<uint8_t>(v));
}

std::string HexLong(uint32_t v) {
  return HexWord(static_cast<uint16_t>(v >> 16)) + HexWord(static_cast<uint16_t>(v));
}

}  // namespace platform
