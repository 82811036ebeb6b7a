/*
 * Runs the string helpers over small tables of input and expected text, with a few single checks
 * for case, hex and comparison. The rows centre on the limits: counts at or below zero, cuts at
 * 255 characters and embedded NULs. Table loops stream the input into the failure message, which
 * is how a failing row is found.
 */
#include "base/strutil.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct ReplicateCase {
  uint8_t ch;
  int n;
  size_t wantLen;
};

TEST(StrUtil, Replicate) {
  // The count is held to 0..255: -3 gives an empty string, while 256 and 100000 both give 255
  // characters.
  const ReplicateCase cases[] = {
      {205, 78, 78},   {32, -3, 0},     {32, 0, 0},         {'x', 1, 1},
      {'x', 255, 255}, {'x', 256, 255}, {'x', 100000, 255},
  };
  for (const auto& c : cases) {
    const std::string s = Replicate(c.ch, c.n);
    EXPECT_EQ(s.size(), c.wantLen) << "n=" << c.n;
    // An empty string also yields npos, so the zero-length rows pass here and are really tested by
    // the size check.
    EXPECT_EQ(s.find_first_not_of(static_cast<char>(c.ch)), std::string::npos) << "n=" << c.n;
  }
}

TEST(StrUtil, TrimText) {
  // Inputs with NULs need the explicit length 3, since a plain literal would end at its first NUL.
  const struct {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"    ", ""},
      {std::string("\0 \0", 3), ""},
      {"  ab c  ", "ab c"},
      {std::string("\0x\0", 3), "x"},
      {"a", "a"},
      {"\tx ", "\tx"},  // only blanks and NULs are trimmed
  };
  for (const auto& c : cases) {
    // TrimText changes its argument in place; the copy keeps the input for the message.
    std::string s = c.in;
    TrimText(s);
    EXPECT_EQ(s, c.want) << "in='" << c.in << "'";
  }
}

TEST(StrUtil, NumbersAndDigits) {
  const struct {
    int32_t n;
    const char* want;
  } nums[] = {{0, "0"},
              {7, "7"},
              {-42, "-42"},
              {2147483647, "2147483647"},
              {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : nums) EXPECT_EQ(NumToText(c.n), c.want) << c.n;

  // Longer numbers keep their first two digits, not their last: 123 gives "12".
  const struct {
    uint16_t n;
    const char* want;
  } two[] = {{0, "00"}, {7, "07"}, {59, "59"}, {123, "12"}, {65535, "65"}};
  for (const auto& c : two) EXPECT_EQ(TwoDigits(c.n), c.want) << c.n;

  EXPECT_EQ(Smaller(3, -4), -4);
  EXPECT_EQ(Smaller(5, 5), 5);
  EXPECT_EQ(Larger(3, -4), 3);
  EXPECT_EQ(Larger(-1, -2), -1);
}

TEST(StrUtil, UpperPadTrailing) {
  EXPECT_EQ(UpperText("c:\\cfg\\upd"), "C:\\CFG\\UPD");
  // '`' and '{' are the direct neighbours of a..z, so a range that is off by one shows up here.
  EXPECT_EQ(UpperText("\x84z{`"), "\x84Z{`");  // only a..z change

  // PadLeft also cuts: "abcd" at width 2 becomes "ab", and a width of 0 or less gives an empty
  // text.
  const struct {
    const char* s;
    int n;
    char ch;
    const char* want;
  } pads[] = {{"7", 3, '0', "007"}, {"abcd", 2, ' ', "ab"}, {"ab", 2, ' ', "ab"},
              {"", 2, '*', "**"},   {"ab", 0, ' ', ""},     {"ab", -1, ' ', ""}};
  for (const auto& c : pads) EXPECT_EQ(PadLeft(c.s, c.n, c.ch), c.want) << c.s << "/" << c.n;

  // For a slash of either kind, an existing '/' or '\\' at the end is enough, and the one added is
  // a backslash: "cfg" with '/' becomes "cfg\\". Other characters are added as given, unless
  // already last or the text is empty.
  const struct {
    const char* s;
    char ch;
    const char* want;
  } trailing[] = {{"", '\\', ""},
                  {"C:\\CFG", '\\', "C:\\CFG\\"},
                  {"C:\\CFG\\", '\\', "C:\\CFG\\"},
                  {"cfg/", '\\', "cfg/"},
                  {"cfg", '/', "cfg\\"},
                  {"cfg/", '/', "cfg/"},
                  {"a", '.', "a."},
                  {"a.", '.', "a."}};
  for (const auto& c : trailing)
    EXPECT_EQ(AddTrailingChar(c.s, c.ch), c.want) << c.s << " + " << c.ch;
}

TEST(StrUtil, Hex) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0xAF), "AF");
  EXPECT_EQ(HexWord(0x1C2D), "1C2D");
  EXPECT_EQ(HexLong(0x0001F00Du), "0001F00D");
  EXPECT_EQ(HexLong(0xFFFFFFFFu), "FFFFFFFF");
}

TEST(StrUtil, Cap255) {
  EXPECT_EQ(Cap255(std::string(300, 'a')).size(), 255u);
  EXPECT_EQ(Cap255("abc"), "abc");
}

}  // namespace
}  // namespace platform
