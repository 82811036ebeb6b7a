// Fuzz target: names on their way to a terminal or a program (QuoteName,
// JsonString, HexBytes).
//
// The input is one name of any bytes. A model decodes it by the table of
// well-formed UTF-8 byte sequences (each lead byte with the range its
// second byte must fall in), independently of the program's decoder, and
// gives each answer:
// - QuoteName: every byte of an ill-formed sequence, and every byte of a
//   sequence that encodes a control (C0, DEL, C1) or a bidirectional
//   control, as "\xHH" with upper-case digits; everything else as it is.
// - JsonString: read back by a small JSON string reader of the harness, it
//   holds no raw control and is valid UTF-8, and its text is the name with
//   each byte of an ill-formed sequence replaced by U+FFFD.
// - HexBytes: two lower-case digits a byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/json.h"
#include "base/quote.h"
#include "fuzz_support.h"

namespace {

// The length of the well-formed sequence at the start of `s` and its code
// point; 0 when the bytes there begin none.
size_t ModelDecode(std::string_view s, char32_t& cp) {
  const auto at = [&s](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b = at(0);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t len = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < len || at(1) < lo || at(1) > hi) return 0;
  for (size_t i = 2; i < len; ++i)
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  const uint8_t leadBits = len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07;
  cp = b & leadBits;
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (at(i) & 0x3F);
  return len;
}

bool ActsOnTerminal(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string Hex(uint8_t b, const char* digits) {
  return {digits[b >> 4], digits[b & 15]};
}

std::string ModelQuote(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    char32_t cp = 0;
    size_t len = ModelDecode(s, cp);
    const bool escape = len == 0 || ActsOnTerminal(cp);
    if (len == 0) len = 1;
    for (size_t i = 0; i < len; ++i) {
      if (escape)
        out += "\\x" + Hex(static_cast<uint8_t>(s[i]), "0123456789ABCDEF");
      else
        out += s[i];
    }
    s.remove_prefix(len);
  }
  return out;
}

// The name as JSON text means it: each byte of an ill-formed sequence as
// U+FFFD.
std::string ModelText(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    char32_t cp = 0;
    const size_t len = ModelDecode(s, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      s.remove_prefix(1);
    } else {
      out += s.substr(0, len);
      s.remove_prefix(len);
    }
  }
  return out;
}

std::optional<uint32_t> Hex4(std::string_view s) {
  if (s.size() < 4) return std::nullopt;
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// ReadJsonString(): the text of one JSON string literal that is the whole
// of `s`, as JSON reads it; nothing when it is not one.
std::optional<std::string> ReadJsonString(std::string_view s) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
  s = s.substr(1, s.size() - 2);
  std::string out;
  while (!s.empty()) {
    const auto b = static_cast<uint8_t>(s[0]);
    if (b < 0x20 || b == '"') return std::nullopt;
    if (b != '\\') {
      out += s[0];
      s.remove_prefix(1);
      continue;
    }
    if (s.size() < 2) return std::nullopt;
    const char e = s[1];
    s.remove_prefix(2);
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out += e;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        const auto v = Hex4(s);
        if (!v) return std::nullopt;
        s.remove_prefix(4);
        char32_t cp = *v;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (s.size() < 6 || s[0] != '\\' || s[1] != 'u') return std::nullopt;
          const auto low = Hex4(s.substr(2));
          if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
          s.remove_prefix(6);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return std::nullopt;
        }
        platform::AppendUtf8(out, cp);  // how JSON text is held
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

// No byte of `s` is one a terminal acts on: every sequence well-formed and
// none of them a control.
bool SafeOnATerminal(std::string_view s) {
  while (!s.empty()) {
    char32_t cp = 0;
    const size_t len = ModelDecode(s, cp);
    if (len == 0 || ActsOnTerminal(cp)) return false;
    s.remove_prefix(len);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);

  const std::string quoted = platform::QuoteName(name);
  FUZZ_CHECK(quoted == ModelQuote(name));
  FUZZ_CHECK(SafeOnATerminal(quoted));
  FUZZ_CHECK(platform::QuoteName(quoted) == quoted);

  const std::string json = platform::JsonString(name);
  FUZZ_CHECK(SafeOnATerminal(json));
  const auto text = ReadJsonString(json);
  FUZZ_CHECK(text.has_value());
  FUZZ_CHECK(*text == ModelText(name));
  FUZZ_CHECK(platform::IsValidUtf8(name) == (ModelText(name) == name));

  const std::string hex = platform::HexBytes(name);
  FUZZ_CHECK(hex.size() == 2 * size);
  for (size_t i = 0; i < size; ++i)
    FUZZ_CHECK(hex.compare(2 * i, 2, Hex(data[i], "0123456789abcdef")) == 0);
  return 0;
}
