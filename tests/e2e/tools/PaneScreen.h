#pragma once

// A tmux pane's screen as a user sees it: the character of every cell with the colours it shows
// in, read from `tmux capture-pane -p -e -N`.

#include <string>
#include <string_view>
#include <vector>

namespace qm::e2e {

// A colour as a cell shows it: a number of the sixteen-colour PC text palette (0 black, 1 blue,
// ..., 14 yellow, 15 white), the terminal's default, or any other (a 256-colour index above 15,
// a direct RGB colour).
using Colour = int;
constexpr Colour kDefaultColour = -1;
constexpr Colour kOtherColour = -2;

struct Cell {
  std::string character = " ";         // one character, UTF-8
  Colour foreground = kDefaultColour;  // as shown: bold brightens, reverse swaps
  Colour background = kDefaultColour;
  bool bold = false;
  bool reverse = false;

  bool operator==(const Cell&) const = default;
};

class PaneScreen {
public:
  PaneScreen(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Row and column from 1.
  const Cell& at(int row, int column) const;
  Cell& at(int row, int column);

private:
  int width_;
  int height_;
  std::vector<Cell> cells_;
};

// The screen of a WIDTH x HEIGHT pane from the output of `tmux capture-pane -p -e -N`: one line
// per row, SGR sequences for the colours and attributes (their state carried from row to row),
// SO and SI around the cells of the line-drawing set. Rows that end early end in default blanks.
PaneScreen parseCapture(std::string_view capture, int width, int height);

// The UTF-8 characters of a text, one string each; a byte that begins none is one of its own.
std::vector<std::string> charactersOf(std::string_view text);

// The glyph tmux shows for a character of the VT100 line-drawing set, or the character itself.
std::string lineDrawingGlyph(char character);

}  // namespace qm::e2e
