// Names shown on the code page 437 screen: each character as the byte of
// its glyph, '?' where the code page has none, bytes of no UTF-8 unchanged.
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NameForDisplay, CharactersBecomeTheirGlyphs) {
  const struct {
    const char* what;
    std::string name;
    std::string shown;
  } cases[] = {
      {"ASCII", "C:\\TOLVEN\\cfg/hatch.tvn", "C:\\TOLVEN\\cfg/hatch.tvn"},
      {"Latin letters with a glyph", "caf\xC3\xA9\\\xC3\x84rger\\", "caf\x82\\\x8Erger\\"},
      {"Greek and symbols of the upper half", "\xCE\xB1\xCE\xA3\xC2\xB0", "\xE0\xE4\xF8"},
      {"Cyrillic has no glyph", "\xD0\x9A\xD0\xB0\xD1\x82\\", "???\\"},
      {"CJK has no glyph", "\xE7\x9B\xAE\xE5\xBD\x95", "??"},
      {"beyond the basic plane", "a\xF0\x9F\x98\x80z", "a?z"},
      {"the smiley glyph is not made a control byte", "\xE2\x98\xBA", "?"},
      {"a byte of another code page stays", "caf\xE9.tvn", "caf\xE9.tvn"},
      {"a cut sequence stays", "ab\xC3", "ab\xC3"},
      {"an overlong form stays", "\xC0\xAF\xE0\x80\xAF", "\xC0\xAF\xE0\x80\xAF"},
      {"a surrogate stays", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"a stray continuation byte stays", "\x82x", "\x82x"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::NameForDisplay(c.name), c.shown) << c.what;
}

// What a terminal limited to ASCII shows for a glyph, and the letter of
// the alternate character set that draws it where the set has it.
TEST(Cp437ToAscii, NearestCharacterAndAlternateLetter) {
  const struct {
    const char* what;
    uint8_t glyph;
    char ascii;
    char acs;  // 0: the set has none
  } cases[] = {
      {"letter", 'A', 'A', 0},
      {"blank of byte 0", 0x00, ' ', 0},
      {"e acute", 0x82, 'e', 0},
      {"A umlaut", 0x8E, 'A', 0},
      {"single top-left corner", 0xDA, '+', 'l'},
      {"double-line corner: single in the set", 0xD5, '+', 'l'},
      {"double-line bottom-right corner", 0xBE, '+', 'j'},
      {"single horizontal", 0xC4, '-', 'q'},
      {"double horizontal", 0xCD, '=', 'q'},
      {"single vertical", 0xB3, '|', 'x'},
      {"double vertical", 0xBA, '|', 'x'},
      {"cross", 0xC5, '+', 'n'},
      {"light shade", 0xB0, '.', 'h'},
      {"medium shade", 0xB1, ':', 'a'},
      {"dark shade", 0xB2, '#', 'a'},
      {"full block", 0xDB, '#', '0'},
      {"lower half block", 0xDC, '_', 's'},
      {"upper half block", 0xDF, '-', 'o'},
      {"left half block: none in the set", 0xDD, '|', 0},
      {"degree", 0xF8, 'o', 'f'},
      {"plus-minus", 0xF1, '+', 'g'},
      {"no-break space", 0xFF, ' ', 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::kCp437ToAscii[c.glyph], c.ascii) << c.what;
    EXPECT_EQ(platform::kCp437ToAcs[c.glyph], c.acs) << c.what;
  }
  // Printable ASCII stays itself; every glyph has a printable character.
  for (int b = 0; b < 256; ++b) {
    const auto a = static_cast<unsigned char>(platform::kCp437ToAscii[b]);
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(a, b);
    }
  }
}

}  // namespace
