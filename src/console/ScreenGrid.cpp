/*
 * Keeps characters and attributes in separate arrays for each row, so a run takes one block
 * operation on either, and scrolls by blanking a single row and moving the ring's head.
 */
#include "console/ScreenGrid.h"

#include <cstring>

#include "console/Attribute.h"

namespace qm {

ScreenGrid::ScreenGrid() {
  // The row arrays have no initial values, so they are filled before a cell can be read.
  clear(attribute::kStartup);
}

Cell ScreenGrid::cell(int row, int column) const {
  const Row& r = rowAt(row);
  const std::size_t at = indexOf(column);
  return Cell{r.characters[at], r.attributes[at]};
}

void ScreenGrid::setCell(int row, int column, Cell cell) {
  Row& r = rowAt(row);
  const std::size_t at = indexOf(column);
  r.characters[at] = cell.character;
  r.attributes[at] = cell.attribute;
}

void ScreenGrid::writeRun(int row, int column, const std::uint8_t* bytes, std::size_t count,
                          std::uint8_t attr) {
  Row& r = rowAt(row);
  // Both block writes rely on the caller to end the run by column 80, as Screen::putInRows does.
  std::memcpy(r.characters.data() + indexOf(column), bytes, count);
  std::memset(r.attributes.data() + indexOf(column), attr, count);
}

void ScreenGrid::fillRun(int row, int column, std::uint8_t character, std::size_t count,
                         std::uint8_t attr) {
  Row& r = rowAt(row);
  std::memset(r.characters.data() + indexOf(column), character, count);
  std::memset(r.attributes.data() + indexOf(column), attr, count);
}

void ScreenGrid::blank(Row& row, std::uint8_t attr) {
  row.characters.fill(' ');
  row.attributes.fill(attr);
}

void ScreenGrid::clear(std::uint8_t attr) {
  for (Row& row : window_)
    blank(row, attr);
  blank(status_, attr);
  top_ = 0;
}

void ScreenGrid::scrollWindow(std::uint8_t attr) {
  blank(window_[static_cast<std::size_t>(top_)], attr);  // the old row 1 becomes the new row 24
  // With the head at slot 23 it returns to 0, and row 24 is then slot 23, just blanked.
  top_ = top_ + 1 == kWindowRows ? 0 : top_ + 1;
}

}  // namespace qm
