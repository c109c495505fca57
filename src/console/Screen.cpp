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

void Screen::putRun(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    if (column_ == kPendingWrapColumn) newLine();
    const std::size_t room = static_cast<std::size_t>(kPendingWrapColumn - column_);
    const std::size_t part = std::min(room, count);
    grid_.writeRun(row_, column_, bytes, part, attribute_);
    column_ += static_cast<int>(part);
    bytes += part;
    count -= part;
  }
}

}  // namespace qm
