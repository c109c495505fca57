#include "codec/Cp437.h"

#include <string_view>

namespace qm::cp437 {
namespace {

// Sixteen bytes to a row, each byte's glyph as the text screen draws it: byte 0 as a blank, the
// control bytes 1-31 and 127 as their glyphs, 255 (a no-break space) escaped.
constexpr std::u16string_view kUnicode =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"        // 0x00
    u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"        // 0x10
    u" !\"#$%&'()*+,-./"       // 0x20
    u"0123456789:;<=>?"        // 0x30
    u"@ABCDEFGHIJKLMNO"        // 0x40
    u"PQRSTUVWXYZ[\\]^_"       // 0x50
    u"`abcdefghijklmno"        // 0x60
    u"pqrstuvwxyz{|}~⌂"        // 0x70
    u"ÇüéâäàåçêëèïîìÄÅ"        // 0x80
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"        // 0x90
    u"áíóúñÑªº¿⌐¬½¼¡«»"        // 0xA0
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // 0xB0
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"        // 0xC0
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // 0xD0
    u"αßΓπΣσµτΦΘΩδ∞φε∩"        // 0xE0
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // 0xF0

// Sixteen bytes to a row. Letters keep their base letter; shapes without a close ASCII
// character become '?'.
constexpr std::string_view kAscii =
    " oo?+??o?o?????*"    // 0x00
    "><|!??_|^v><L-^v"    // 0x10
    " !\"#$%&'()*+,-./"   // 0x20
    "0123456789:;<=>?"    // 0x30
    "@ABCDEFGHIJKLMNO"    // 0x40
    "PQRSTUVWXYZ[\\]^_"   // 0x50
    "`abcdefghijklmno"    // 0x60
    "pqrstuvwxyz{|}~?"    // 0x70
    "CueaaaaceeeiiiAA"    // 0x80
    "EaAooouuyOUcLYPf"    // 0x90
    "aiounNao?--?\?!<>"   // 0xA0
    "###|++++++|+++++"    // 0xB0
    "++++-++++++++=++"    // 0xC0
    "+++++++++++#####"    // 0xD0
    "aBGnSsut???d??e?"    // 0xE0
    "=+><?\?/~o..?n2# ";  // 0xF0

// The ACS letter for the bytes that have a line-drawing counterpart; ' ' for none. Double
// lines fall back to the single-line characters.
constexpr std::string_view kAcs =
    "    `  ~        "   // 0x00
    "+,      -.+,m -."   // 0x10
    "                "   // 0x20
    "                "   // 0x30
    "                "   // 0x40
    "                "   // 0x50
    "                "   // 0x60
    "                "   // 0x70
    "                "   // 0x80
    "            }   "   // 0x90
    "                "   // 0xA0
    "aaaxuuukkuxkjjjk"   // 0xB0
    "mvwtqnttmlvwtqnv"   // 0xC0
    "vwwmmllnnjl00000"   // 0xD0
    "   {            "   // 0xE0
    " gzy    f~      ";  // 0xF0

static_assert(kUnicode.size() == 256 && kAscii.size() == 256 && kAcs.size() == 256);

}  // namespace

char32_t toUnicode(std::uint8_t byte) {
  return kUnicode[byte];
}

std::optional<std::uint8_t> fromUnicode(char32_t character) {
  // Byte 0 is skipped: its blank is the space's glyph, and a space is byte 32.
  for (int byte = 1; byte < 256; ++byte) {
    if (kUnicode[static_cast<std::size_t>(byte)] == character) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

NarrowGlyph narrowGlyph(std::uint8_t byte) {
  const char acs = kAcs[byte];
  return NarrowGlyph{kAscii[byte], acs == ' ' ? '\0' : acs};
}

}  // namespace qm::cp437
