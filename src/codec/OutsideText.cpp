#include "codec/OutsideText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "codec/ControlCharacters.h"

namespace qm {
namespace {

bool isControl(unsigned char byte) {
  return isAsciiControl(byte) || isC1Control(byte);
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at the front of `text`, or 0: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
std::size_t utf8Length(std::string_view text) {
  const auto byteAt = [&text](std::size_t at) -> unsigned char {
    if (at >= text.size()) return 0;
    return static_cast<unsigned char>(text[at]);
  };
  const unsigned char lead = byteAt(0);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (byteAt(1) < low || byteAt(1) > high) return 0;
  for (std::size_t at = 2; at < length; ++at) {
    if (!isContinuation(byteAt(at))) return 0;
  }
  return length;
}

// The format characters (Unicode's general category Cf, as of Unicode 15) and the line and
// paragraph separators: bidi controls, zero-width characters, the BOM, invisible operators,
// tags, interlinear annotations. A terminal shows none of them as a glyph; they reorder, hide or
// break the text around them, so that a path could read as another one.
struct CharacterRange {
  char32_t first;
  char32_t last;
};
constexpr CharacterRange kFormatCharacters[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// A character that is written escaped like a control byte: a C1 control, a format character.
bool isEscapedCharacter(char32_t character) {
  if (character >= 0x80 && character <= 0x9F) return true;
  const auto* range =
      std::ranges::lower_bound(kFormatCharacters, character, {}, &CharacterRange::last);
  return range != std::end(kFormatCharacters) && range->first <= character;
}

// The character of the valid UTF-8 sequence `bytes`.
char32_t characterOf(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes.front());
  char32_t character = lead & (0x7F >> bytes.size());
  for (const char byte : bytes.substr(1))
    character = character << 6 | (static_cast<unsigned char>(byte) & 0x3F);
  return character;
}

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

void appendUnicodeEscape(std::string& out, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", value);
  out += escape;
}

// A character as JSON's \u escapes: one, or a surrogate pair beyond U+FFFF.
void appendUnicodeEscapes(std::string& out, char32_t character) {
  if (character < 0x10000) {
    appendUnicodeEscape(out, character);
    return;
  }
  const char32_t offset = character - 0x10000;
  appendUnicodeEscape(out, 0xD800 + (offset >> 10));
  appendUnicodeEscape(out, 0xDC00 + (offset & 0x3FF));
}

}  // namespace

std::string escapeControls(std::string_view text, TextEncoding encoding) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\\') {
      out += "\\\\";
      ++at;
    } else if (byte < 0x80 || encoding == TextEncoding::singleByte) {
      if (isControl(byte)) {
        appendEscaped(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
    } else if (const std::size_t length = utf8Length(text.substr(at));
               length > 0 && !isEscapedCharacter(characterOf(text.substr(at, length)))) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      // No character, or a C1 control or format character as one: each byte of it escaped.
      const std::size_t end = at + (length > 0 ? length : 1);
      for (; at < end; ++at)
        appendEscaped(out, static_cast<unsigned char>(text[at]));
    }
  }
  return out;
}

std::string escapedForJson(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
      ++at;
    } else if (byte < 0x80) {
      if (isAsciiControl(byte)) {
        appendUnicodeEscapes(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
    } else if (const std::size_t length = utf8Length(text.substr(at)); length == 0) {
      out += "\\ufffd";
      ++at;
    } else if (const char32_t character = characterOf(text.substr(at, length));
               isEscapedCharacter(character)) {
      appendUnicodeEscapes(out, character);
      at += length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace qm
