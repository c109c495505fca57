#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace qm {

// What the terminal can do with colour.
enum class ColorDepth {
  none,     // monochrome: attributes only
  eight,    // eight colours; bright foregrounds drawn bold
  sixteen,  // sixteen colours or more
};

// How one attribute byte is drawn: curses colour numbers (COLOR_BLACK ... COLOR_WHITE, +8 for
// the bright ones; -1 when the terminal has no colour) and the video attributes.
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

// Colour pairs handed out as they are first needed. A terminal may offer fewer pairs than
// there are combinations (64 on many eight-colour terminals, with pair 0 fixed); when they
// run out, a combination borrows a pair with its background, so areas keep their colour, or
// else pair 0, the terminal's own colours.
class ColorPairs {
public:
  // `pairCount` as the terminal reports it (COLOR_PAIRS); pair 0 is never handed out.
  explicit ColorPairs(int pairCount) : limit_(pairCount) {}

  struct Choice {
    int pair;
    bool isNew;  // the caller must define it (init_pair) before use
  };
  Choice pairFor(int foreground, int background);

private:
  int limit_;
  int next_ = 1;
  std::map<std::pair<int, int>, int> pairs_;  // (foreground, background) -> pair
};

}  // namespace qm
