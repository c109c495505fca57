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

// The curses colour number of a text-screen colour 0-15. The two orders differ: the text
// screen counts blue as 1 and red as 4, curses counts red as 1 and blue as 4.
int cursesColor(int color, ColorDepth depth);

TextStyle styleFor(std::uint8_t attribute, ColorDepth depth);

}  // namespace qm
