#include "base/json.h"

namespace platform {

namespace {

// SequenceLength(): the length of the valid UTF-8 sequence that starts at
// `at`, 0 when the byte there starts none.
size_t SequenceLength(std::string_view s, size_t at) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t first = b(at);
  if (first < 0x80) return 1;
  size_t len = 0;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (first >= 0xC2 && first <= 0xDF) {
    len = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    len = 3;
    if (first == 0xE0) low = 0xA0;   // no overlong forms
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    len = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at + len > s.size()) return 0;
  if (b(at + 1) < low || b(at + 1) > high) return 0;
  for (size_t i = 2; i < len; ++i)
    if (b(at + i) < 0x80 || b(at + i) > 0xBF) return 0;
  return len;
}

constexpr char kHex[] = "0123456789abcdef";

// CodePoint(): the character of one valid UTF-8 sequence of two or more
// bytes.
uint32_t CodePoint(std::string_view seq) {
  const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(seq[i])); };
  uint32_t cp = b(0) & (seq.size() == 2 ? 0x1F : seq.size() == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < seq.size(); ++i) cp = cp << 6 | (b(i) & 0x3F);
  return cp;
}

// ActsOnTerminal(): a C1 control, or a bidirectional control (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
bool ActsOnTerminal(uint32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = SequenceLength(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = SequenceLength(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    if (len > 1) {
      // Characters a terminal acts on or that reorder the line are escaped
      // too: the C1 controls and the bidirectional controls.
      const uint32_t cp = CodePoint(bytes.substr(i, len));
      if (ActsOnTerminal(cp)) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
      } else {
        out.append(bytes.substr(i, len));
      }
      i += len;
      continue;
    }
    const auto c = static_cast<uint8_t>(bytes[i++]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string HexBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

void JsonObject::Key(std::string_view key) {
  if (!body_.empty()) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value, bool isName) {
  Key(key);
  body_ += JsonString(value);
  if (isName && !IsValidUtf8(value)) {
    Key(std::string(key) + "_bytes");
    body_ += '"' + HexBytes(value) + '"';
  }
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, int64_t value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

}  // namespace platform
