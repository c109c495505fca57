#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/ColorMapping.h"
#include "console/Canvas.h"
#include "console/Screen.h"
#include "host/GlyphTable.h"
#include "host/Terminfo.h"

namespace qm {

// Draws a model of cells, the 80 x 25 screen or a canvas of any size, into the top-left cells of
// a terminal with the terminal's own terminfo strings. It keeps what it drew, so that a paint
// writes only the cells that changed: runs of cells after a cursor move and, where the terminal
// erases with the background colour, blank ends of rows and of the screen erased instead of
// written. Painting a model of another size than the last draws every cell.
//
// Each string it makes leaves the terminal in its normal look (no video attribute, no line
// drawing, its own colours), the look it takes the terminal in.
class ScreenPainter {
public:
  ScreenPainter(TerminalCapabilities terminal, ColorDepth depth, const GlyphTable& glyphs);

  // The terminal's size. A model is painted only on a terminal at least as large.
  void setTerminalSize(int rows, int columns);

  // Appends to `out` what clears the whole terminal to its own colours. The next paint draws
  // every cell.
  void clearTerminal(std::string& out);

  // Appends to `out` what makes the terminal show the cells of `screen`, or of `canvas`.
  void paint(const Screen& screen, std::string& out);
  void paint(const Canvas& canvas, std::string& out);
  // Appends to `out` the move of the cursor to `row`, `column` (from 0).
  void moveCursor(int row, int column, std::string& out);
  // Appends to `out` printable ASCII `text` at `row`, `column` (from 0), in the normal look.
  void writeText(int row, int column, std::string_view text, std::string& out);

  // Bells rung since the last frame that one frame sounds, each with its own bell string: keys
  // that beep, typed between two frames, each ring; a paste of thousands of them, or records
  // full of BEL bytes listed between two frames, ring no more than this.
  static constexpr std::uint64_t kMaxBellsPerFrame = 8;
  // Appends to `out` the terminal's bell (its flash where it has no bell) once for each of
  // `count` bells rung, at most kMaxBellsPerFrame times.
  void ringBells(std::uint64_t count, std::string& out) const;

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

  // Takes the next model's size; a new size forgets what was drawn.
  void beginModel(int rows, int columns);
  // The next model's cells, row after row, filled in before paintModel().
  CellKey* nextRow(int row) { return next_.data() + cellIndex(row, 0); }
  const CellKey* nextRow(int row) const { return next_.data() + cellIndex(row, 0); }
  CellKey* drawnRow(int row) { return drawn_.data() + cellIndex(row, 0); }
  std::size_t cellIndex(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(modelColumns_) +
           static_cast<std::size_t>(column);
  }
  void paintModel(std::string& out);

  Look lookOf(CellKey cell);
  // A blank that the terminal can erase to in `look` rather than write.
  bool erasable(CellKey cell, const Look& look) const;
  // The first column from which `row` of the next model is one erasable blank to its end; the
  // model's width when there is none.
  int blankEndOf(int row);
  // The first cell, counted through the rows, from which the next model is one erasable blank
  // to its end; the number of its cells when there is none.
  int blankEndOfModel();

  // Paints what changed in `row` of the next model; false when it erased the rest of the
  // screen.
  bool paintRow(int row, bool erasesRows, int screenBlankFrom, std::string& out);
  bool changed(int row, int column, CellKey cell) const;
  // Writes the cells of `row` from `column` up to the last changed one before `end`, crossing
  // short runs of unchanged cells; returns the column after.
  int paintRun(int row, int column, int end, std::string& out);
  // Erases with `erase` (el or ed) from `row`, `column`, in the look of the blank there, up to
  // the end of `endRow` - 1.
  void eraseFrom(int row, int column, const std::string& erase, int endRow, std::string& out);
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
  std::vector<std::string> rowStarts_;  // the moves to column 0 of the model's rows, made once

  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  int modelRows_ = 0;  // the size of the model drawn last
  int modelColumns_ = 0;
  std::vector<CellKey> next_;
  std::vector<CellKey> drawn_;
  bool drawnValid_ = false;
  Look current_;        // the terminal's look now
  int cursorRow_ = -1;  // where the terminal's cursor is; -1 when not known
  int cursorColumn_ = -1;
};

}  // namespace qm
