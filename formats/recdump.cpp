/*
 * Turns a record into text lines by walking its layout table. AppendRecordDump() asks FieldText()
 * for the text of each field; that picks the offset and size of the requested side and formats by
 * field kind through the helpers. Output is appended to the caller's string, so successive records
 * can share one buffer.
 */
#include "formats/recdump.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "formats/real6.h"

namespace formats {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(const uint8_t* p, size_t n, std::string& out) {
  for (size_t i = 0; i < n; ++i) {
    out += kHexDigits[p[i] >> 4];
    out += kHexDigits[p[i] & 0x0F];
  }
}

double LoadDouble(const uint8_t* p) {
  uint64_t bits = 0;
  // Starts at the top byte, so p[0] ends in the low bits whatever the host's byte order.
  for (int i = kDoubleSize - 1; i >= 0; --i) bits = bits << 8 | p[i];
  return std::bit_cast<double>(bits);
}

void AppendString(const uint8_t* p, size_t fieldSize, std::string& out) {
  // The length byte takes one byte of the field: 13 bytes hold 12 characters, and a length byte of
  // 200 shows those 12, then the note.
  const size_t capacity = fieldSize - 1;
  const size_t length = p[0];
  const size_t shown = std::min(length, capacity);
  out += QuoteBytes(std::string_view(reinterpret_cast<const char*>(p + 1), shown));
  if (length > capacity) {
    out += " length ";
    out += std::to_string(length);
    out += " over capacity ";
    out += std::to_string(capacity);
  }
}

}  // namespace

std::string QuoteBytes(std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    // Unsigned, so that bytes from 0x80 up don't give a negative index into kHexDigits.
    const auto b = static_cast<uint8_t>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b >= 0x20 && b <= 0x7E) {
      out += ch;
    } else {
      out += "\\x";
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0x0F];
    }
  }
  out += '"';
  return out;
}

std::string NumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminating NUL; res.ptr marks the end.
  return std::string(buf, res.ptr);
}

std::string FieldText(const Field& field, LayoutSide side, const uint8_t* rec) {
  const bool old = side == LayoutSide::Old;
  const size_t size = old ? field.oldSize : field.newSize;
  // Also keeps AppendString() from computing its capacity as 0 - 1.
  if (size == 0) return {};
  const uint8_t* p = rec + (old ? field.oldOffset : field.newOffset);
  std::string out;
  switch (field.kind) {
    case FieldKind::String:
      out = "string ";
      AppendString(p, size, out);
      return out;
    case FieldKind::Real6:
      return "real " + NumberText(old ? Real6ToDouble(p) : LoadDouble(p));
    case FieldKind::Zero:
      if (!old && field.newIsDouble) return "real " + NumberText(LoadDouble(p));
      break;
    case FieldKind::Bytes:
      break;
  }
  out = "bytes ";
  AppendHex(p, size, out);
  return out;
}

void AppendRecordDump(const Layout& layout, LayoutSide side, uint64_t record, const uint8_t* rec,
                      std::string& out) {
  const std::string number = std::to_string(record);
  for (const Field& f : layout.fields) {
    const std::string text = FieldText(f, side, rec);
    // Empty means no bytes on this side, since other texts start with their kind.
    if (text.empty()) continue;
    out += number;
    out += ' ';
    out += f.name;
    out += ' ';
    out += text;
    out += '\n';
  }
}

}  // namespace formats
