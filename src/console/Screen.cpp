/*
 * Writes cells in the current attribute and moves the cursor along. Filling column 80 leaves the
 * column at 81, and the new line comes only with the next cell, so text that ends exactly at the
 * edge doesn't scroll the window.
 */
#include "console/Screen.h"

#include <algorithm>

namespace qm {

void Screen::clear() {
  grid_.clear(attribute_);
  row_ = 1;
  column_ = 1;
}

void Screen::newLine() {
  column_ = 1;
  if (row_ >= kWindowRows) {
    grid_.scrollWindow(attribute_);
    row_ = kWindowRows;
  } else {
    ++row_;
  }
}

void Screen::putCharacter(std::uint8_t character) {
  if (column_ == kPendingWrapColumn) newLine();
  grid_.setCell(row_, column_, Cell{character, attribute_});
  ++column_;
}

template <typename WritePart>
void Screen::putInRows(std::size_t count, WritePart writePart) {
  std::size_t offset = 0;
  while (offset < count) {
    // Without this the room at column 81 would be 0 and the loop would never advance.
    if (column_ == kPendingWrapColumn) newLine();
    const auto room = static_cast<std::size_t>(kPendingWrapColumn - column_);
    // From column 75, ten cells split into six here and four on the next row.
    const std::size_t part = std::min(room, count - offset);
    writePart(row_, column_, offset, part);
    column_ += static_cast<int>(part);
    offset += part;
  }
}

void Screen::putRun(const std::uint8_t* bytes, std::size_t count) {
  putInRows(count, [&](int row, int column, std::size_t offset, std::size_t length) {
    grid_.writeRun(row, column, bytes + offset, length, attribute_);
  });
}

void Screen::putBlanks(std::size_t count) {
  putInRows(count, [&](int row, int column, std::size_t, std::size_t length) {
    grid_.fillRun(row, column, ' ', length, attribute_);
  });
}

}  // namespace qm
