/*
 * Turns the cells of a console screen into strings, attribute values and one-line reports that a
 * test can compare. trimmedRows builds on trimmedRow and that on rowText, so the three share one
 * way of turning cells into bytes. Rows and columns count from 1, and no state is kept between
 * calls.
 */
#include "ScreenText.h"

namespace qm::test {

std::string rowText(const Screen& screen, int row, int column, int length) {
  // A negative length becomes the rest of the row: from column 7 of 80 that is 80 - 7 + 1 = 74
  // cells.
  if (length < 0) length = kScreenColumns - column + 1;
  std::string text;
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    text += static_cast<char>(screen.cell(row, c).character);
  }
  return text;
}

std::string trimmedRow(const Screen& screen, int row) {
  std::string text = rowText(screen, row);
  // Blanks alone are removed: a row of NUL cells keeps them and does not come out empty.
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

std::vector<std::string> trimmedRows(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row)
    rows.push_back(trimmedRow(screen, row));
  return rows;
}

int runAttribute(const Screen& screen, int row, int column, int length) {
  const int first = screen.cell(row, column).attribute;
  // The run is not cut at the last column as in rowText, so all of it must lie on the screen.
  for (int c = column; c < column + length; ++c) {
    if (screen.cell(row, c).attribute != first) return -1;
  }
  return first;
}

std::string screenDifference(const Screen& want, const Screen& got) {
  const auto differs = [](const char* what, auto wanted, auto found) {
    return std::string(what) + ": expected " + std::to_string(wanted) + ", found " +
           std::to_string(found);
  };
  if (want.row() != got.row()) return differs("cursor row", want.row(), got.row());
  if (want.column() != got.column()) return differs("cursor column", want.column(), got.column());
  if (want.attribute() != got.attribute()) {
    return differs("attribute", int{want.attribute()}, int{got.attribute()});
  }
  if (want.bellCount() != got.bellCount()) {
    return differs("bells", want.bellCount(), got.bellCount());
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell wanted = want.cell(row, column);
      const Cell found = got.cell(row, column);
      if (wanted == found) continue;
      return "row " + std::to_string(row) + " column " + std::to_string(column) +
             ": expected byte " + std::to_string(int{wanted.character}) + " attribute " +
             std::to_string(int{wanted.attribute}) + ", found byte " +
             std::to_string(int{found.character}) + " attribute " +
             std::to_string(int{found.attribute});
    }
  }
  return {};
}

}  // namespace qm::test
