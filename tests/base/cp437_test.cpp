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

}  // namespace
