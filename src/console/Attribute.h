#pragma once

#include <cstdint>

namespace qm {

// An attribute byte as the colour text screen keeps it: blink bit 7, background in bits 4-6,
// foreground in bits 0-3.
namespace attribute {

inline constexpr std::uint8_t kBlinkBit = 0x80;
inline constexpr std::uint8_t kStartup = 0x07;  // light grey on black

// `foreground` 0-31 (16-31 blink), `background` 0-15 (8-15 taken as 0-7); callers check ranges.
constexpr std::uint8_t make(int foreground, int background) {
  const int blink = (foreground & 16) ? kBlinkBit : 0;
  return static_cast<std::uint8_t>(blink | ((background & 7) << 4) | (foreground & 15));
}

constexpr int foreground(std::uint8_t attr) {
  return attr & 15;
}
constexpr int background(std::uint8_t attr) {
  return (attr >> 4) & 7;
}
constexpr bool blinking(std::uint8_t attr) {
  return (attr & kBlinkBit) != 0;
}

}  // namespace attribute

// The sixteen colours of the text palette, by number.
namespace color {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
}  // namespace color

}  // namespace qm
