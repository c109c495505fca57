#include "codec/ColorMapping.h"

#include <gtest/gtest.h>

#include "console/Attribute.h"

namespace qm {
namespace {

TextStyle colored(int foreground, int background, bool bold = false, bool blink = false) {
  TextStyle style;
  style.foreground = foreground;
  style.background = background;
  style.bold = bold;
  style.blink = blink;
  return style;
}

// Leaves foreground and background at their defaults, which is what a style without colours must
// hold.
TextStyle plain(bool bold = false, bool reverse = false, bool blink = false) {
  TextStyle style;
  style.bold = bold;
  style.reverse = reverse;
  style.blink = blink;
  return style;
}

TEST(ColorMappingTest, TextScreenColoursInCursesOrder) {
  // The two orders swap bits 0 and 2, red and blue: 1 becomes 4, 3 becomes 6, and 2 stays.
  const int sixteen[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const int eight[16] = {0, 4, 2, 6, 1, 5, 3, 7, 0, 4, 2, 6, 1, 5, 3, 7};
  for (int color = 0; color < 16; ++color) {
    EXPECT_EQ(cursesColor(color, ColorDepth::sixteen), sixteen[color]) << color;
    EXPECT_EQ(cursesColor(color, ColorDepth::eight), eight[color]) << color;
  }
}

// Terminfo's setf and setb count colours as the text screen does: a terminal that has only them
// is given the curses colour with red and blue exchanged back.
TEST(ColorMappingTest, SetfOrderIsTheTextScreensOwn) {
  for (int color = 0; color < 16; ++color) {
    EXPECT_EQ(exchangeRedAndBlue(cursesColor(color, ColorDepth::sixteen)), color) << color;
    EXPECT_EQ(exchangeRedAndBlue(cursesColor(color, ColorDepth::eight)), color % 8) << color;
  }
}

TEST(ColorMappingTest, StylesForEachDepth) {
  struct Case {
    int foreground;
    int background;
    ColorDepth depth;
    TextStyle style;
  };
  // A foreground from 16 up blinks: 30 is 16 + 14. With eight colours, bold stands in for the
  // bright bit: 14 becomes 6, then 3 in curses order, plus bold.
  const Case cases[] = {
      {15, 1, ColorDepth::sixteen, colored(15, 4)},
      {14, 4, ColorDepth::sixteen, colored(11, 1)},
      {0, 7, ColorDepth::sixteen, colored(0, 7)},
      {30, 1, ColorDepth::sixteen, colored(11, 4, false, true)},  // blinking yellow
      {14, 1, ColorDepth::eight, colored(3, 4, true)},
      {15, 1, ColorDepth::eight, colored(7, 4, true)},
      {7, 0, ColorDepth::eight, colored(7, 0)},
      {8, 0, ColorDepth::eight, colored(0, 0, true)},
      {15, 1, ColorDepth::none, plain()},  // ordinary text
      {7, 0, ColorDepth::none, plain()},
      {14, 1, ColorDepth::none, plain(true, true)},  // a match stands out
      {0, 7, ColorDepth::none, plain(false, true)},
      {20, 0, ColorDepth::none, plain(false, false, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background) + " depth " +
                 std::to_string(static_cast<int>(c.depth)));
    EXPECT_EQ(styleFor(attribute::make(c.foreground, c.background), c.depth), c.style);
  }
}

}  // namespace
}  // namespace qm
