// The JSON writer: every string it writes is read back by a real JSON
// parser as the bytes given, with each byte outside a valid UTF-8 sequence
// as U+FFFD; a name that is not valid UTF-8 keeps its exact bytes beside it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>

#include "base/json.h"

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

struct StringCase {
  const char* Label;
  std::string In;
  bool Valid;          // well-formed UTF-8
  std::string Parsed;  // what a JSON parser reads back
};

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (const int c : b) s += static_cast<char>(c);
  return s;
}

TEST(JsonString, ReadsBackThroughAParser) {
  const std::string r = kReplacement;
  const StringCase cases[] = {
      {"plain", "hatch.tvn", true, "hatch.tvn"},
      {"empty", "", true, ""},
      {"quote and backslash", "a\"b\\c", true, "a\"b\\c"},
      {"control characters", Bytes({'x', 1, 0x1b, '[', 0x7f, '\n', '\t', '\r', 0}), true,
       Bytes({'x', 1, 0x1b, '[', 0x7f, '\n', '\t', '\r', 0})},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a C1 control and a bidirectional one",
       "a\xC2\x9B"
       "2J\xE2\x80\xAEz",
       true,
       "a\xC2\x9B"
       "2J\xE2\x80\xAEz"},
      {"a lone high byte", "hat\xFF", false, "hat" + r},
      {"a code page 437 name", "\x82t\x82", false, r + "t" + r},
      {"a cut sequence", "a\xE2\x82", false, "a" + r + r},
      {"a sequence cut by an ASCII byte", "\xE2\x82z", false, r + r + "z"},
      {"an overlong slash", "\xC0\xAF", false, r + r},
      {"an overlong three-byte form", "\xE0\x80\xAF", false, r + r + r},
      {"a surrogate", "\xED\xA0\x80", false, r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, r + r + r + r},
      {"a lone continuation byte", "\x80", false, r},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_EQ(platform::IsValidUtf8(c.In), c.Valid);
    const std::string text = platform::JsonString(c.In);
    // Nothing a terminal acts on reaches the output raw: no C0 control or
    // DEL, no C1 control (0xC2 0x80-0x9F), no right-to-left override.
    for (const char ch : text) EXPECT_FALSE(static_cast<uint8_t>(ch) < 0x20 || ch == 0x7f) << text;
    EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos) << text;
    const nlohmann::json parsed = nlohmann::json::parse(text);
    ASSERT_TRUE(parsed.is_string());
    EXPECT_EQ(parsed.get<std::string>(), c.Parsed);
  }
}

// A name's object member: valid names stand alone; any other name gets its
// bytes in hexadecimal, which give back exactly the name.
TEST(JsonObject, NamesKeepTheirBytes) {
  std::mt19937 random(2027);
  std::uniform_int_distribution<int> length(0, 12), byte(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string name;
    const int n = length(random);
    for (int i = 0; i < n; ++i) name += static_cast<char>(byte(random));
    platform::JsonObject o;
    o.Name("name", name).Text("outcome", "converted").Number("records", round);
    const std::string line = o.Line();
    ASSERT_TRUE(line.ends_with("}\n"));
    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j.at("outcome"), "converted");
    EXPECT_EQ(j.at("records"), round);
    const bool valid = platform::IsValidUtf8(name);
    ASSERT_EQ(j.contains("name_bytes"), !valid) << platform::HexBytes(name);
    if (valid) {
      EXPECT_EQ(j.at("name").get<std::string>(), name);
      continue;
    }
    std::string back;
    const std::string hex = j.at("name_bytes").get<std::string>();
    ASSERT_EQ(hex.size(), 2 * name.size());
    for (size_t i = 0; i < hex.size(); i += 2)
      back += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(back, name);
  }
}

}  // namespace
