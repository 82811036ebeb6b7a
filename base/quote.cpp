#include "base/quote.h"

#include <cstdint>

#include "base/cp437.h"

namespace platform {

bool IsTerminalControl(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    out += "\\x";
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
  }
}

}  // namespace

std::string QuoteName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto b = static_cast<uint8_t>(text[0]);
    size_t len = 1;
    bool escape = b < 0x20 || b == 0x7F;
    if (b >= 0x80) {
      char32_t cp = 0;
      len = DecodeUtf8(text, cp);
      // A byte that begins no valid sequence is escaped alone; what
      // follows it is read afresh.
      escape = len == 0 || IsTerminalControl(cp);
      if (len == 0) len = 1;
    }
    if (escape)
      AppendEscaped(out, text.substr(0, len));
    else
      out += text.substr(0, len);
    text.remove_prefix(len);
  }
  return out;
}

std::string QuoteLine(std::string_view line) {
  if (!line.ends_with('\n')) return QuoteName(line);
  line.remove_suffix(1);
  return QuoteName(line) + '\n';
}

}  // namespace platform
