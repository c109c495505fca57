#include "ScreenText.h"

namespace qm::test {

std::string rowText(const Screen& screen, int row, int column, int length) {
  if (length < 0) length = kScreenColumns - column + 1;
  std::string text;
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    text += static_cast<char>(screen.cell(row, c).character);
  }
  return text;
}

std::string trimmedRow(const Screen& screen, int row) {
  std::string text = rowText(screen, row);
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
  for (int c = column; c < column + length; ++c) {
    if (screen.cell(row, c).attribute != first) return -1;
  }
  return first;
}

}  // namespace qm::test
