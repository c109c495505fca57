#include "codec/ColorMapping.h"

#include "console/Attribute.h"

namespace qm {
namespace {

constexpr int kBright = 8;

// Monochrome: text in light colours on dark is plain, dark on a light-grey background is
// reverse video, and the bright colours the program marks things with (yellow for a match)
// stand out in bold reverse. Bright white is the ordinary text colour and stays plain.
TextStyle monochromeStyle(int foreground, int background) {
  TextStyle style;
  if (foreground >= kBright && foreground != color::kBrightWhite) {
    style.bold = true;
    style.reverse = true;
  } else if (background == color::kLightGrey && foreground < kBright) {
    style.reverse = true;
  }
  return style;
}

}  // namespace

int cursesColor(int color, ColorDepth depth) {
  const int base = exchangeRedAndBlue(color & (kBright - 1));
  const bool bright = (color & kBright) != 0;
  return bright && depth == ColorDepth::sixteen ? base + kBright : base;
}

TextStyle styleFor(std::uint8_t attr, ColorDepth depth) {
  const int foreground = attribute::foreground(attr);
  const int background = attribute::background(attr);
  TextStyle style;
  if (depth == ColorDepth::none) {
    style = monochromeStyle(foreground, background);
  } else {
    style.foreground = cursesColor(foreground, depth);
    style.background = cursesColor(background, depth);
    style.bold = depth == ColorDepth::eight && foreground >= kBright;
  }
  style.blink = attribute::blinking(attr);
  return style;
}

}  // namespace qm
