// A small writer of JSON Lines objects: one flat object of strings and
// numbers per line, as the operator's options write them for programs.
// File names are bytes, not text: a name that is not valid UTF-8 is written
// as a string in which each byte outside a valid UTF-8 sequence stands as
// U+FFFD, and beside it, under the same key with "_bytes" appended, the
// exact bytes in lower-case hexadecimal, two digits each; quotes,
// backslashes and the characters a terminal acts on (the C0 and C1
// controls, DEL, the bidirectional controls) are escaped as JSON defines,
// so the output is safe on a terminal and reads back to the same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// IsValidUtf8(): the bytes are well-formed UTF-8 (shortest forms only, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// JsonString(): the bytes as a JSON string with its quotes: valid UTF-8 as
// it is, with ", \ and the controls U+0000 to U+001F, U+007F, U+0080 to
// U+009F and the bidirectional controls escaped; every byte outside a
// valid sequence as U+FFFD.
std::string JsonString(std::string_view bytes);

// HexBytes(): every byte as two lower-case hexadecimal digits.
std::string HexBytes(std::string_view bytes);

// JsonObject: builds one object, keys in the order they are added.
class JsonObject {
 public:
  // Text(): a string member; a name (`isName`) that is not valid UTF-8 also
  // gets its bytes under key + "_bytes".
  JsonObject& Text(std::string_view key, std::string_view value, bool isName = false);
  JsonObject& Name(std::string_view key, std::string_view value) { return Text(key, value, true); }
  JsonObject& Number(std::string_view key, int64_t value);
  // Line(): the object and a line end.
  std::string Line() const { return "{" + body_ + "}\n"; }

 private:
  void Key(std::string_view key);
  std::string body_;
};

}  // namespace platform
