#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/ColorMapping.h"
#include "console/Screen.h"
#include "host/GlyphTable.h"
#include "host/Terminfo.h"

namespace qm {

// Draws the screen model into the top-left 80 x 25 cells of a terminal with the terminal's own
// terminfo strings. It keeps what it drew, so that a paint writes only the cells that changed:
// runs of cells after a cursor move and, where the terminal erases with the background colour,
// blank ends of rows and of the screen erased instead of written.
//
// Each string it makes leaves the terminal in its normal look (no video attribute, no line
// drawing, its own colours), the look it takes the terminal in.
class ScreenPainter {
public:
  ScreenPainter(TerminalCapabilities terminal, ColorDepth depth, const GlyphTable& glyphs);

  // The terminal's size. The model is painted only on a terminal of at least 80 x 25.
  void setTerminalSize(int rows, int columns);

  // Appends to `out` what clears the whole terminal to its own colours. The next paint draws
  // every cell.
  void clearTerminal(std::string& out);

  // Appends to `out` what makes the terminal show the cells of `screen`.
  void paint(const Screen& screen, std::string& out);
  // Appends to `out` the move of the cursor to `row`, `column` (from 0).
  void moveCursor(int row, int column, std::string& out);
  // Appends to `out` printable ASCII `text` at `row`, `column` (from 0), in the normal look.
  void writeText(int row, int column, std::string_view text, std::string& out);

private:
  // What a cell looks like on the terminal: video attributes and colours (-1: the terminal's
  // own).
  struct Look {
    std::uint8_t video = 0;  // kBold | kBlink | kReverse | kLineDrawing
    std::int8_t foreground = -1;
    std::int8_t background = -1;

    friend bool operator==(const Look&, const Look&) = default;
  };
  static constexpr std::uint8_t kBold = 1;
  static constexpr std::uint8_t kBlink = 2;
  static constexpr std::uint8_t kReverse = 4;
  static constexpr std::uint8_t kLineDrawing = 8;

  // The terminal's cells and cursor are not known any more: the next paint draws every cell.
  void forgetCells();

  using CellKey = std::uint16_t;  // character | attribute << 8
  using Row = std::array<CellKey, kScreenColumns>;

  Look lookOf(CellKey cell);
  // A blank that the terminal can erase to in `look` rather than write.
  bool erasable(CellKey cell, const Look& look) const;
  // The first column from which `row` is one erasable blank to its end; 80 when there is none.
  int blankEndOf(const Row& row);
  // The first cell, counted through the rows, from which `rows` are one erasable blank to the
  // end of the screen; 80 x 25 when there is none.
  int blankEndOf(const std::array<Row, kScreenRows>& rows);

  // Paints what changed in `row` of `next`; false when it erased the rest of the screen.
  bool paintRow(int row, const std::array<Row, kScreenRows>& next, bool erasesRows,
                int screenBlankFrom, std::string& out);
  bool changed(int row, int column, CellKey cell) const;
  // Writes the cells of `row` from `column` up to the last changed one before `end`, crossing
  // short runs of unchanged cells; returns the column after.
  int paintRun(int row, int column, const Row& cells, int end, std::string& out);
  // Erases with `erase` (el or ed) from `row`, `column`, in the look of the blank there, up to
  // the end of `endRow` - 1.
  void eraseFrom(int row, int column, const std::array<Row, kScreenRows>& next,
                 const std::string& erase, int endRow, std::string& out);
  void changeLook(const Look& to, std::string& out);
  void setColors(const Look& to, bool force, std::string& out);
  const std::string& videoSequence(std::uint8_t video);
  const std::string& colorSequence(int color, bool background);
  void goTo(int row, int column, std::string& out);
  void putCell(int row, int column, CellKey cell, std::string& out);

  TerminalCapabilities terminal_;
  ColorDepth depth_;
  std::array<std::string, 256> glyphBytes_;
  std::array<bool, 256> glyphBlank_{};          // the glyph is a plain blank
  std::array<std::uint8_t, 256> glyphVideo_{};  // kReverse and kLineDrawing of the glyph itself
  std::array<std::optional<Look>, 256> attributeLooks_;
  std::array<std::optional<std::string>, 16> videoSequences_;
  std::array<std::optional<std::string>, 32> colorSequences_;
  std::array<std::string, kScreenRows> rowStarts_;  // the moves to column 0, made once

  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  std::array<Row, kScreenRows> drawn_{};
  bool drawnValid_ = false;
  Look current_;        // the terminal's look now
  int cursorRow_ = -1;  // where the terminal's cursor is; -1 when not known
  int cursorColumn_ = -1;
};

}  // namespace qm
