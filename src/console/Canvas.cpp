#include "console/Canvas.h"

#include <algorithm>
#include <cstring>

namespace qm {

Canvas::Canvas(int rows, int columns, std::uint8_t attr) {
  resize(rows, columns, attr);
}

void Canvas::resize(int rows, int columns, std::uint8_t attr) {
  rows_ = std::max(rows, 0);
  columns_ = std::max(columns, 0);
  const std::size_t cells = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_);
  characters_.assign(cells, ' ');
  attributes_.assign(cells, attr);
  cursorRow_ = std::min(cursorRow_, std::max(rows_, 1));
  cursorColumn_ = std::min(cursorColumn_, std::max(columns_, 1));
}

void Canvas::clear(std::uint8_t attr) {
  std::fill(characters_.begin(), characters_.end(), ' ');
  std::fill(attributes_.begin(), attributes_.end(), attr);
}

Cell Canvas::cell(int row, int column) const {
  const std::size_t at = indexOf(row, column);
  return Cell{characters_[at], attributes_[at]};
}

int Canvas::clipped(int row, int column, std::size_t count) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return 0;
  return static_cast<int>(std::min(count, static_cast<std::size_t>(columns_ - column + 1)));
}

void Canvas::write(int row, int column, std::string_view bytes, std::uint8_t attr) {
  const int count = clipped(row, column, bytes.size());
  if (count == 0) return;
  const std::size_t at = indexOf(row, column);
  std::memcpy(characters_.data() + at, bytes.data(), static_cast<std::size_t>(count));
  std::memset(attributes_.data() + at, attr, static_cast<std::size_t>(count));
}

void Canvas::fill(int row, int column, int count, std::uint8_t character, std::uint8_t attr) {
  const int cells = clipped(row, column, static_cast<std::size_t>(std::max(count, 0)));
  if (cells == 0) return;
  const std::size_t at = indexOf(row, column);
  std::memset(characters_.data() + at, character, static_cast<std::size_t>(cells));
  std::memset(attributes_.data() + at, attr, static_cast<std::size_t>(cells));
}

void Canvas::paint(int row, int column, int count, std::uint8_t attr) {
  const int cells = clipped(row, column, static_cast<std::size_t>(std::max(count, 0)));
  if (cells == 0) return;
  std::memset(attributes_.data() + indexOf(row, column), attr, static_cast<std::size_t>(cells));
}

std::span<const std::uint8_t> Canvas::characters(int row) const {
  return {characters_.data() + indexOf(row, 1), static_cast<std::size_t>(columns_)};
}

std::span<const std::uint8_t> Canvas::attributes(int row) const {
  return {attributes_.data() + indexOf(row, 1), static_cast<std::size_t>(columns_)};
}

void Canvas::showCursor(int row, int column, CursorShape shape) {
  cursorVisible_ = true;
  cursorShape_ = shape;
  cursorRow_ = std::clamp(row, 1, std::max(rows_, 1));
  cursorColumn_ = std::clamp(column, 1, std::max(columns_, 1));
}

}  // namespace qm
