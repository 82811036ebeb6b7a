// Names quoted for a terminal: the bytes a terminal acts on become \xHH,
// everything it only shows stays, and quoting a quoted text changes nothing.
#include "base/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct QuoteCase {
  const char* what;
  std::string text;
  std::string shown;
};

TEST(QuoteName, EscapesWhatATerminalActsOn) {
  const QuoteCase cases[] = {
      {"empty", "", ""},
      {"a plain path", "cfg/hatch.tvn", "cfg/hatch.tvn"},
      {"a path with backslashes, some before escape letters", "C:\\TOLVEN\\new\\tab\\x1B\\",
       "C:\\TOLVEN\\new\\tab\\x1B\\"},
      {"blanks, quotes and punctuation", "my cfg 'a' \"b\" ~$%&*", "my cfg 'a' \"b\" ~$%&*"},
      {"ESC of a title sequence, BEL", "cfg\x1b]0;pwned\x07", "cfg\\x1B]0;pwned\\x07"},
      {"a line end and a carriage return", "a\nFAKE: converted\r", "a\\x0AFAKE: converted\\x0D"},
      {"tab, backspace, form feed, vertical tab", "\t\b\f\v", "\\x09\\x08\\x0C\\x0B"},
      {"NUL and the last C0 byte", "a\0b\x1f"s, "a\\x00b\\x1F"},
      {"DEL", "x\x7fy", "x\\x7Fy"},
      {"the first and last printable ASCII stay", " ~", " ~"},
      {"C1 in UTF-8: CSI, the first and the last",
       "\xC2\x9B"
       "2J\xC2\x80\xC2\x9F",
       "\\xC2\\x9B2J\\xC2\\x80\\xC2\\x9F"},
      {"C1 as single bytes (Latin-1)",
       "\x9B"
       "2J\x85\x80",
       "\\x9B2J\\x85\\x80"},
      {"the first character after C1 stays", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
      {"valid UTF-8 of every length stays", "caf\xC3\xA9 \xE7\x9B\xAE \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE7\x9B\xAE \xF0\x9F\x98\x80"},
      {"a Latin-1 letter alone", "caf\xE9.tvn", "caf\\xE9.tvn"},
      {"a sequence cut short at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
      {"a sequence cut short by ASCII",
       "\xE2\x82"
       "a",
       "\\xE2\\x82a"},
      {"a lead byte before a valid sequence", "\xE2\xC3\xA9", "\\xE2\xC3\xA9"},
      {"a stray continuation byte", "\xA9x", "\\xA9x"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xC1\x9B", "\\xC0\\xAF\\xE0\\x80\\xAF\\xC1\\x9B"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5", "\\xF4\\x90\\x80\\x80\\xF5"},
      {"the last code point stays", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"bytes that begin nothing", "\xFE\xFF", "\\xFE\\xFF"},
      {"bidirectional override and isolates",
       "a\xE2\x80\xAE"
       "b\xE2\x81\xA6"
       "c\xE2\x81\xA9",
       "a\\xE2\\x80\\xAEb\\xE2\\x81\\xA6c\\xE2\\x81\\xA9"},
      {"bidirectional marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C",
       "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},
      {"the neighbours of the bidirectional controls stay", "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5",
       "\xE2\x80\x8D\xE2\x80\xAF\xE2\x81\xA5"},
      {"the directory of a forged result line",
       "cfg\x1b]0;pwned\x07\x1b[2J\nFAKE: converted/hatch.tvn",
       "cfg\\x1B]0;pwned\\x07\\x1B[2J\\x0AFAKE: converted/hatch.tvn"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string once = platform::QuoteName(c.text);
    EXPECT_EQ(once, c.shown);
    EXPECT_EQ(platform::QuoteName(once), once) << "quoted twice";
    for (const char ch : once) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int{b};
    }
  }
}

TEST(QuoteLine, KeepsOnlyTheLastLineEnd) {
  const QuoteCase cases[] = {
      {"a plain line", "cfg/hatch.tvn: not found\n", "cfg/hatch.tvn: not found\n"},
      {"no line end", "a\x1b", "a\\x1B"},
      {"a line end inside", "a\nb: not found\n", "a\\x0Ab: not found\n"},
      {"two at the end", "a\n\n", "a\\x0A\n"},
      {"only a line end", "\n", "\n"},
      {"empty", "", ""},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(platform::QuoteLine(c.text), c.shown) << c.what;
}

}  // namespace
