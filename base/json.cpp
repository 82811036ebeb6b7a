#include "base/json.h"

#include "base/cp437.h"
#include "base/quote.h"

namespace platform {

namespace {

// SequenceLength(): the length of the valid UTF-8 sequence that starts at
// `at` (its character in `cp`), 0 when the byte there starts none.
size_t SequenceLength(std::string_view s, size_t at, char32_t& cp) {
  const auto first = static_cast<uint8_t>(s[at]);
  if (first < 0x80) {
    cp = first;
    return 1;
  }
  return DecodeUtf8(s.substr(at), cp);
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t len = SequenceLength(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t len = SequenceLength(bytes, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    if (len > 1) {
      // Characters a terminal acts on or that reorder the line are escaped
      // too: the C1 controls and the bidirectional controls.
      if (IsTerminalControl(cp)) {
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
