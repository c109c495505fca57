#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace qm {

// How a code page 437 byte is drawn on the terminal.
struct Glyph {
  char32_t character = U' ';  // the Unicode character, or the ACS letter when `lineDrawing`
  bool lineDrawing = false;   // taken from the terminal's line-drawing set (A_ALTCHARSET)
  bool reversed = false;      // drawn in reverse video: the full block as a reversed blank

  friend bool operator==(const Glyph&, const Glyph&) = default;
};

using GlyphTable = std::array<Glyph, 256>;

// The terminal's character for ACS letter `letter` in its acsc pairs, or none when it has none.
std::optional<char> lineDrawingCharacter(std::string_view lineDrawingPairs, char letter);

// The glyph of every byte: its Unicode character where the locale is UTF-8 and shows that
// character in one column; else the terminal's line-drawing character where it has one that
// comes close, else a printable ASCII stand-in. `lineDrawingPairs` is the terminal's acsc
// string (pairs of an ACS letter and the terminal's character for it), empty when the terminal
// cannot switch to its line-drawing set.
GlyphTable glyphTable(bool utf8, const std::function<bool(char32_t)>& oneColumnWide,
                      std::string_view lineDrawingPairs);

}  // namespace qm
