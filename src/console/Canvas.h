#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/Attribute.h"
#include "console/Cell.h"
#include "console/Screen.h"

namespace qm {

// A text screen of any size, for a view that fills the whole terminal: rows x columns cells of
// code page 437 bytes and attributes, a cursor and the bell. Unlike Screen it has no printing
// rules: no byte acts, nothing wraps or scrolls, and a write that reaches past a row's end is
// cut there. Rows and columns count from 1.
class Canvas {
public:
  Canvas() : Canvas(kScreenRows, kScreenColumns) {}
  Canvas(int rows, int columns, std::uint8_t attr = attribute::kStartup);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // A new size, every cell blank in `attr`.
  void resize(int rows, int columns, std::uint8_t attr);
  void clear(std::uint8_t attr);

  Cell cell(int row, int column) const;
  // Writes the bytes as glyphs into `row` from `column`, as far as the row reaches.
  void write(int row, int column, std::string_view bytes, std::uint8_t attr);
  // Writes `count` copies of `character` into `row` from `column`, as far as the row reaches.
  void fill(int row, int column, int count, std::uint8_t character, std::uint8_t attr);
  // Changes the attribute of `count` cells of `row` from `column`, keeping their bytes.
  void paint(int row, int column, int count, std::uint8_t attr);

  std::span<const std::uint8_t> characters(int row) const;
  std::span<const std::uint8_t> attributes(int row) const;

  bool cursorVisible() const { return cursorVisible_; }
  CursorShape cursorShape() const { return cursorShape_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // Shows the cursor at a cell of the canvas.
  void showCursor(int row, int column, CursorShape shape);
  void hideCursor() { cursorVisible_ = false; }

  std::uint64_t bellCount() const { return bellCount_; }
  void ringBell() { ++bellCount_; }

private:
  std::size_t indexOf(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column - 1);
  }
  // The cells of `row` from `column` that a run of `count` may take: within the row.
  int clipped(int row, int column, std::size_t count) const;

  int rows_ = 0;
  int columns_ = 0;
  std::vector<std::uint8_t> characters_;
  std::vector<std::uint8_t> attributes_;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::underline;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  std::uint64_t bellCount_ = 0;
};

}  // namespace qm
