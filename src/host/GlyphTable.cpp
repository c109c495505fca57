/*
 * Picks one glyph for each of the 256 byte values, taking the first choice that fits: the Unicode
 * character, a reversed blank, a line-drawing letter, then ASCII. lineDrawingCharacter decides
 * whether the third is open.
 */
#include "host/GlyphTable.h"

#include "codec/Cp437.h"

namespace qm {
namespace {

constexpr std::uint8_t kFullBlock = 219;

}  // namespace

std::optional<char> lineDrawingCharacter(std::string_view lineDrawingPairs, char letter) {
  // Comparing at + 1 skips an unpaired last letter and finds nothing in an empty string.
  for (std::size_t at = 0; at + 1 < lineDrawingPairs.size(); at += 2) {
    if (lineDrawingPairs[at] == letter) return lineDrawingPairs[at + 1];
  }
  return std::nullopt;
}

GlyphTable glyphTable(bool utf8, const std::function<bool(char32_t)>& oneColumnWide,
                      std::string_view lineDrawingPairs) {
  GlyphTable glyphs;
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    const auto code = static_cast<std::uint8_t>(byte);
    const char32_t unicode = cp437::toUnicode(code);
    Glyph& glyph = glyphs[byte];
    if (utf8 && oneColumnWide(unicode)) {
      glyph = {unicode};
    } else if (code == kFullBlock) {
      // A reverse blank fills the cell; the line-drawing block is often drawn as a narrow bar.
      glyph = {U' ', false, true};
    } else if (const cp437::NarrowGlyph narrow = cp437::narrowGlyph(code);
               narrow.acs != '\0' && lineDrawingCharacter(lineDrawingPairs, narrow.acs)) {
      // Stores the ACS letter itself; ScreenPainter looks up the terminal's character for it
      // later.
      glyph = {static_cast<char32_t>(narrow.acs), true};
    } else {
      glyph = {static_cast<char32_t>(narrow.ascii)};
    }
  }
  return glyphs;
}

}  // namespace qm
