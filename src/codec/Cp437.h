#pragma once

#include <cstdint>
#include <optional>

namespace qm::cp437 {

// The Unicode character that shows a code page 437 byte. Byte 0 shows as a blank and the
// control bytes 1-31 and 127 as their glyphs, so the result is never a control character.
char32_t toUnicode(std::uint8_t byte);

// The code page 437 byte that shows `character`, if the code page has it.
std::optional<std::uint8_t> fromUnicode(char32_t character);

// How a byte is shown where Unicode cannot be: a line-drawing (ACS) character where one comes
// close, else a printable ASCII character.
struct NarrowGlyph {
  char ascii;  // always printable ASCII; used when `acs` is 0
  char acs;    // the ACS code letter (ncurses acs_map index), or 0 for none
};
NarrowGlyph narrowGlyph(std::uint8_t byte);

}  // namespace qm::cp437
