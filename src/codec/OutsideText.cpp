#include "codec/OutsideText.h"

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

void appendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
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
               length > 0 &&
               !(byte == 0xC2 && isControl(static_cast<unsigned char>(text[at + 1])))) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      // No character, or a C1 control as one: each byte of it escaped.
      const std::size_t end = at + (length > 0 ? length : 1);
      for (; at < end; ++at)
        appendEscaped(out, static_cast<unsigned char>(text[at]));
    }
  }
  return out;
}

}  // namespace qm
