/*
 * Drives the console's cell grid through its public calls: text goes in with writeRun, and whole
 * rows or single cells are read back and compared. Rows and columns are counted from 1, and blanks
 * at the end of a row are trimmed before comparing, so an empty string stands for a blank row.
 * Each test builds its own grid, and the order of writes, scrolls and clears within a test is what
 * it checks.
 */
#include "console/ScreenGrid.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

std::string rowString(const ScreenGrid& grid, int row) {
  const auto bytes = grid.characters(row);
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

void label(ScreenGrid& grid, int row, const std::string& text) {
  grid.writeRun(row, 1, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0x07);
}

TEST(ScreenGrid, ScrollingManyTimesKeepsTheWindowInOrderAndRow25InPlace) {
  ScreenGrid grid;
  label(grid, kStatusRow, "status");
  int next = 1;
  for (int row = 1; row <= kWindowRows; ++row)
    label(grid, row, "line " + std::to_string(next++));
  // Not a multiple of 24, so the ring's head ends somewhere in the middle.
  for (int scroll = 0; scroll < 1001; ++scroll) {
    grid.scrollWindow(0x1F);
    ASSERT_EQ(rowString(grid, kWindowRows), "");
    ASSERT_EQ(grid.cell(kWindowRows, 80), (Cell{' ', 0x1F}));
    label(grid, kWindowRows, "line " + std::to_string(next++));
  }
  for (int row = 1; row <= kWindowRows; ++row) {
    EXPECT_EQ(rowString(grid, row), "line " + std::to_string(next - kWindowRows + row - 1))
        << "row " << row;
  }
  EXPECT_EQ(rowString(grid, kStatusRow), "status");
  EXPECT_EQ(grid.cell(kStatusRow, 1).attribute, 0x07);
}

TEST(ScreenGrid, ClearBlanksEveryCellAndRestartsTheRing) {
  ScreenGrid grid;
  for (int scroll = 0; scroll < 7; ++scroll)
    grid.scrollWindow(0x07);
  label(grid, 3, "three");
  label(grid, kStatusRow, "status");
  grid.clear(0x4E);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(grid.cell(row, column), (Cell{' ', 0x4E})) << row << "," << column;
    }
  }
  label(grid, 1, "first");
  // Row 2 was still blank, so row 1 must be blank once "first" has scrolled off.
  grid.scrollWindow(0x4E);
  EXPECT_EQ(rowString(grid, 1), "");
  label(grid, 2, "second");
  EXPECT_EQ(rowString(grid, 2), "second");
}

TEST(ScreenGrid, WriteRunAndFillRunTouchOnlyTheirCells) {
  ScreenGrid grid;
  // The length of 3 keeps the NUL inside the text. Four bytes from column 77 end exactly at column
  // 80, so the check of cell (6, 1) shows any spill into the next row.
  const std::string bytes = std::string("a\0\x1b", 3) + "\xdb";
  grid.writeRun(5, 77, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0x9E);
  EXPECT_EQ(grid.cell(5, 76), (Cell{' ', 0x07}));
  EXPECT_EQ(grid.cell(5, 77), (Cell{'a', 0x9E}));
  EXPECT_EQ(grid.cell(5, 78), (Cell{0, 0x9E}));
  EXPECT_EQ(grid.cell(5, 79), (Cell{27, 0x9E}));
  EXPECT_EQ(grid.cell(5, 80), (Cell{219, 0x9E}));
  EXPECT_EQ(grid.cell(6, 1), (Cell{' ', 0x07}));

  grid.fillRun(kStatusRow, 1, '-', 3, 0x17);
  EXPECT_EQ(grid.cell(kStatusRow, 3), (Cell{'-', 0x17}));
  EXPECT_EQ(grid.cell(kStatusRow, 4), (Cell{' ', 0x07}));
  EXPECT_EQ(grid.attributes(kStatusRow)[0], 0x17);
}

}  // namespace
}  // namespace qm
