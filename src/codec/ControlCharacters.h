#pragma once

namespace qm {

// The C0 controls and DEL (0-31, 127): the control characters of ASCII, and all there are in
// code page 437 text, whose bytes 128-255 are letters and signs.
constexpr bool isAsciiControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// The C1 controls (128-159): control characters too where text is ISO 8859 or Unicode (U+0080 to
// U+009F), as a terminal may read text from outside the program.
constexpr bool isC1Control(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F;
}

}  // namespace qm
