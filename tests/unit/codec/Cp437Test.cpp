/*
 * Checks the code page 437 tables in both directions: from a byte to its Unicode character and
 * back, and from a byte to the plain ASCII and line-drawing glyphs for narrower terminals. Two
 * tests sweep the byte range for general rules, and the last one pins exact glyphs.
 */
#include "codec/Cp437.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qm::cp437 {
namespace {

// Covers both control ranges, below 0x20 and from 0x7F to 0x9F; a terminal would act on such a
// character instead of showing it.
bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

TEST(Cp437Test, EveryByteShowsAsAPrintableCharacter) {
  constexpr std::string_view kAcsLetters = "`afgjklmnopqrstuvwxyz{|}~,+.-0hi";
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const auto code = static_cast<std::uint8_t>(byte);
    EXPECT_FALSE(isControl(toUnicode(code)));
    const NarrowGlyph narrow = narrowGlyph(code);
    EXPECT_GE(narrow.ascii, 0x20);
    EXPECT_LE(narrow.ascii, 0x7E);
    // A NUL means that the byte has no line-drawing glyph, and the ASCII one stands alone.
    if (narrow.acs != '\0') {
      EXPECT_NE(kAcsLetters.find(narrow.acs), std::string_view::npos);
    }
  }
}

TEST(Cp437Test, EveryByteButZeroMapsBackFromItsCharacter) {
  // Also shows that no character appears twice in the table.
  for (int byte = 1; byte < 256; ++byte) {
    // Byte 0 is left out because it shows as a blank, and a blank has to map back to byte 32.
    EXPECT_EQ(fromUnicode(toUnicode(static_cast<std::uint8_t>(byte))), byte) << byte;
  }
  EXPECT_EQ(fromUnicode(U'\u20AC'), std::nullopt);  // the euro sign
}

TEST(Cp437Test, GlyphsOfTheBytesTheProgramDraws) {
  struct Expected {
    std::uint8_t byte;
    char32_t unicode;
    char ascii;
    char acs;
  };
  const Expected table[] = {
      {0, U' ', ' ', '\0'},       {1, U'\u263A', 'o', '\0'},   {2, U'\u263B', 'o', '\0'},
      {24, U'\u2191', '^', '-'},  {25, U'\u2193', 'v', '.'},   {26, U'\u2192', '>', '+'},
      {27, U'\u2190', '<', ','},  {127, U'\u2302', '?', '\0'}, {130, U'\u00E9', 'e', '\0'},
      {176, U'\u2591', '#', 'a'}, {177, U'\u2592', '#', 'a'},  {178, U'\u2593', '#', 'a'},
      {179, U'\u2502', '|', 'x'}, {196, U'\u2500', '-', 'q'},  {201, U'\u2554', '+', 'l'},
      {205, U'\u2550', '=', 'q'}, {217, U'\u2518', '+', 'j'},  {219, U'\u2588', '#', '0'},
      {227, U'\u03C0', 'n', '{'}, {255, U'\u00A0', ' ', '\0'},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(static_cast<int>(e.byte));
    EXPECT_EQ(toUnicode(e.byte), e.unicode);
    EXPECT_EQ(narrowGlyph(e.byte).ascii, e.ascii);
    EXPECT_EQ(narrowGlyph(e.byte).acs, e.acs);
  }
}

}  // namespace
}  // namespace qm::cp437
