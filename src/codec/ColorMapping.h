#pragma once

#include <cstdint>

namespace qm {

// What the terminal can do with colour.
enum class ColorDepth {
  none,     // monochrome: attributes only
  eight,    // eight colours; bright foregrounds drawn bold
  sixteen,  // sixteen colours or more
};

// How one attribute byte is drawn: the terminal's colour numbers in the order of curses and of
// terminfo's setaf (black, red, green, yellow, blue, magenta, cyan, white, +8 for the bright
// ones; -1 when the terminal has no colour) and the video attributes.
struct TextStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A colour number with its red and blue bits exchanged, which turns either of the two orders of
// colours into the other: the text screen's (blue 1, red 4, as terminfo's setf and setb count
// too) and that of curses and setaf (red 1, blue 4).
constexpr int exchangeRedAndBlue(int color) {
  return (color & ~5) | ((color & 1) << 2) | ((color & 4) >> 2);
}

// The curses colour number of a text-screen colour 0-15.
int cursesColor(int color, ColorDepth depth);

TextStyle styleFor(std::uint8_t attribute, ColorDepth depth);

}  // namespace qm
