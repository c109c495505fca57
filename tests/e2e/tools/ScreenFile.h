#pragma once

// Expected screens in files, and comparing a pane's screen with one. A screen file reads:
//
//   # The title screen.                      comments start with '#', before "text"
//   size 80x25
//   look a yellow on red                     a letter for each look the map uses: foreground on
//   look b any on blue                       background, a colour being one of the PC palette's
//   look . any                               sixteen, "default", "other" or "any"
//   text
//   |██████V1.0¤¤¤¤ ... |                    each row between bars; ¤ stands for any character
//   ...
//   looks
//   |ccccccaaaa ... |                        each row's looks, one letter a cell
//   ...
//
// The looks section may be left out: the colours are then not compared.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PaneScreen.h"

namespace qm::e2e {

inline constexpr std::string_view kAnyCharacter = "¤";
constexpr Colour kAnyColour = -3;

struct Look {
  Colour foreground = kAnyColour;
  Colour background = kAnyColour;

  bool operator==(const Look&) const = default;
};

struct ExpectedScreen {
  int width = 0;
  int height = 0;
  std::vector<std::string> characters;  // row by row, one character (or kAnyCharacter) a cell
  std::vector<Look> looks;              // the same cells' looks

  const std::string& characterAt(int row, int column) const;
  const Look& lookAt(int row, int column) const;
};

// The screen a file holds; nothing, with a reason in `error`, if the text is not a screen file.
std::optional<ExpectedScreen> parseScreenFile(std::string_view text, std::string& error);

// The screen in a file's form, every character and colour as it is, under a comment line.
std::string screenFileOf(const PaneScreen& screen, std::string_view comment);

// "lightgrey", "default", "any", ...; a name back to its colour.
std::string colourName(Colour colour);
std::optional<Colour> colourNamed(std::string_view name);

enum class Comparison {
  // As a user sees it: the foreground of a blank and the background of a full block do not
  // show, so they are not compared.
  asSeen,
  // Every character and colour.
  exact,
};

struct CompareOptions {
  Comparison comparison = Comparison::asSeen;
  // The pane may be larger than the expected screen, which is then its top-left corner; every
  // cell outside it must be blank.
  bool restBlank = false;
};

struct Difference {
  int row = 0;
  int column = 0;
  std::string text;  // "row 3, column 7: expected 'A' white on blue, found 'B' yellow on blue"
};

struct Differences {
  std::string size;  // why the sizes do not fit, when they do not
  std::vector<Difference> cells;

  bool none() const { return size.empty() && cells.empty(); }
};

Differences compareScreens(const ExpectedScreen& expected, const PaneScreen& actual,
                           const CompareOptions& options);

}  // namespace qm::e2e
