#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/Cell.h"

namespace qm {

// The 25 x 80 cells of the text screen. Rows 1 to 24 are the text window, kept as a ring so
// that scrolling moves the ring's head instead of copying rows; row 25 is kept apart and never
// scrolls. Rows and columns count from 1; callers pass positions inside the screen.
class ScreenGrid {
public:
  using RowBytes = std::span<const std::uint8_t, kScreenColumns>;

  ScreenGrid();

  Cell cell(int row, int column) const;
  void setCell(int row, int column, Cell cell);

  // Writes `count` bytes into `row` from `column`; the run must end by column 80.
  void writeRun(int row, int column, const std::uint8_t* bytes, std::size_t count,
                std::uint8_t attr);
  // Writes `count` copies of `character` into `row` from `column`; the run must end by column 80.
  void fillRun(int row, int column, std::uint8_t character, std::size_t count, std::uint8_t attr);

  void clear(std::uint8_t attr);
  // Rows 1 to 24 move up one row; row 24 becomes blank in `attr`; row 25 stays.
  void scrollWindow(std::uint8_t attr);

  RowBytes characters(int row) const { return rowAt(row).characters; }
  RowBytes attributes(int row) const { return rowAt(row).attributes; }

private:
  struct Row {
    std::array<std::uint8_t, kScreenColumns> characters;
    std::array<std::uint8_t, kScreenColumns> attributes;
  };

  Row& rowAt(int row) { return row == kStatusRow ? status_ : window_[ringIndex(row)]; }
  const Row& rowAt(int row) const { return row == kStatusRow ? status_ : window_[ringIndex(row)]; }
  std::size_t ringIndex(int row) const {
    const int index = top_ + row - 1;
    return static_cast<std::size_t>(index >= kWindowRows ? index - kWindowRows : index);
  }
  // The index of `column` (1-80) in a row's arrays.
  static std::size_t indexOf(int column) { return static_cast<std::size_t>(column - 1); }
  static void blank(Row& row, std::uint8_t attr);

  std::array<Row, kWindowRows> window_;
  Row status_;
  int top_ = 0;  // ring slot of row 1
};

}  // namespace qm
