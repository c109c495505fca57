#pragma once

#include <cstddef>
#include <cstdint>

#include "console/Attribute.h"
#include "console/ScreenGrid.h"

namespace qm {

enum class CursorShape { underline, block };

// The whole state of the emulated text screen: cells, cursor, current attribute, cursor
// visibility and the bell. It knows nothing of any real terminal; a renderer reads it.
//
// The cursor column runs from 1 to 81: 81 means the last write filled column 80 and a wrap is
// pending, so the next character written first starts a new line.
class Screen {
public:
  static constexpr int kPendingWrapColumn = kScreenColumns + 1;

  const ScreenGrid& grid() const { return grid_; }
  ScreenGrid& grid() { return grid_; }
  Cell cell(int row, int column) const { return grid_.cell(row, column); }

  int row() const { return row_; }
  int column() const { return column_; }
  bool wrapPending() const { return column_ == kPendingWrapColumn; }
  // Positions inside the screen only (row 1-25, column 1-81); argument checks live in Console.
  void moveTo(int row, int column) {
    row_ = row;
    column_ = column;
  }

  std::uint8_t attribute() const { return attribute_; }
  void setAttribute(std::uint8_t attr) { attribute_ = attr; }

  // All 25 rows blank in the current attribute; cursor to row 1, column 1.
  void clear();
  // Column 1 of the next row. From row 24 or row 25 the window scrolls instead and the cursor
  // goes to row 24.
  void newLine();
  // Writes one byte's glyph at the cursor, resolving a pending wrap first.
  void putCharacter(std::uint8_t character);
  // Writes bytes as glyphs, wrapping and scrolling like putCharacter, a row's worth at a time.
  void putRun(const std::uint8_t* bytes, std::size_t count);
  // Writes `count` blanks in the current attribute, wrapping and scrolling like putRun.
  void putBlanks(std::size_t count);

  bool cursorVisible() const { return cursorVisible_; }
  CursorShape cursorShape() const { return cursorShape_; }
  void showCursor(CursorShape shape) {
    cursorVisible_ = true;
    cursorShape_ = shape;
  }
  void hideCursor() { cursorVisible_ = false; }

  // Bells rung so far; a renderer sounds the terminal bell when the count moves on.
  std::uint64_t bellCount() const { return bellCount_; }
  void ringBell() { ++bellCount_; }
  void ringBells(std::uint64_t count) { bellCount_ += count; }

private:
  // Splits `count` cells into runs that end by column 80 and hands each to
  // `writePart(row, column, offset, length)`, resolving pending wraps in between.
  template <typename WritePart>
  void putInRows(std::size_t count, WritePart writePart);

  ScreenGrid grid_;
  int row_ = 1;
  int column_ = 1;
  std::uint8_t attribute_ = attribute::kStartup;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::underline;
  std::uint64_t bellCount_ = 0;
};

}  // namespace qm
