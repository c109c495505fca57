#include "host/GlyphTable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "codec/Cp437.h"

namespace qm {
namespace {

// The line-drawing pairs of xterm's terminfo entry: every ACS letter the program uses is there.
constexpr std::string_view kXtermPairs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

bool everyCharacterOneColumn(char32_t) {
  return true;
}
// As a UTF-8 locale whose font has no box drawing and no blocks (U+2500 to U+259F).
bool boxDrawingNotOneColumn(char32_t character) {
  // The range is closed at both ends, so U+00E9 and U+263A still pass and must keep their own
  // characters in the UTF-8 cases below.
  return character < U'\u2500' || character > U'\u259F';
}

TEST(GlyphTableTest, InUtf8EveryByteIsItsUnicodeCharacter) {
  const GlyphTable glyphs = glyphTable(true, everyCharacterOneColumn, kXtermPairs);
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(glyphs[byte], Glyph{cp437::toUnicode(static_cast<std::uint8_t>(byte))});
  }
}

TEST(GlyphTableTest, StandInsWhereTheLocaleCannotShowTheCharacter) {
  struct Case {
    const char* where;
    bool utf8;
    std::string_view pairs;
    std::uint8_t byte;
    Glyph glyph;
  };
  // Pairs are read two bytes at a time: in "aq" the q is the second half of a pair and in "xxq" it
  // has no partner, so both cases fall back to '-'.
  const Case cases[] = {
      {"a single-byte locale, xterm", false, kXtermPairs, 196, {U'q', true}},
      {"a single-byte locale, xterm", false, kXtermPairs, 201, {U'l', true}},
      {"a single-byte locale, xterm", false, kXtermPairs, 176, {U'a', true}},
      {"a single-byte locale, xterm", false, kXtermPairs, 'A', {U'A'}},
      {"a single-byte locale, xterm", false, kXtermPairs, 130, {U'e'}},
      {"a single-byte locale, xterm", false, kXtermPairs, 0, {U' '}},
      {"a single-byte locale, xterm", false, kXtermPairs, 219, {U' ', false, true}},
      {"no line-drawing set", false, "", 196, {U'-'}},
      {"no line-drawing set", false, "", 201, {U'+'}},
      {"no line-drawing set", false, "", 219, {U' ', false, true}},
      {"a set without q", false, "xxll", 196, {U'-'}},
      {"a set without q", false, "xxll", 179, {U'x', true}},
      {"q only as a terminal character", false, "aq", 196, {U'-'}},
      {"an odd set's last letter alone", false, "xxq", 196, {U'-'}},
      {"UTF-8 without box drawing", true, kXtermPairs, 196, {U'q', true}},
      {"UTF-8 without box drawing", true, kXtermPairs, 219, {U' ', false, true}},
      {"UTF-8 without box drawing", true, kXtermPairs, 130, {U'\u00E9'}},
      {"UTF-8 without box drawing", true, kXtermPairs, 1, {U'\u263A'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.where) + ", byte " + std::to_string(c.byte));
    const auto oneColumn = c.utf8 ? boxDrawingNotOneColumn : everyCharacterOneColumn;
    EXPECT_EQ(glyphTable(c.utf8, oneColumn, c.pairs)[c.byte], c.glyph);
  }
}

}  // namespace
}  // namespace qm
