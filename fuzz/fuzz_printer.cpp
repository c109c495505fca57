// Any bytes printed from any cursor position in any attribute, as a series of print, print-line,
// tab, number and whole-number calls and attribute changes. After every call the cursor must be on
// the screen, row 25 must have changed only where the rules allow, and the screen must match a
// byte-at-a-time rendering of the same calls.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "console/Cell.h"
#include "console/NumberForm.h"
#include "console/Printer.h"
#include "console/Screen.h"

namespace qm::fuzz {
namespace {

// The printing rules applied one byte at a time to a plain array of 25 rows: the printer,
// which writes runs into a ring of rows, has to agree with it cell for cell.
class ReferenceScreen {
public:
  explicit ReferenceScreen(const Screen& start)
      : row_(start.row()), column_(start.column()), attribute_(start.attribute()) {
    for (int row = 1; row <= kScreenRows; ++row) {
      std::ranges::copy(start.grid().characters(row), rowAt(row).characters.begin());
      std::ranges::copy(start.grid().attributes(row), rowAt(row).attributes.begin());
    }
  }

  void setAttribute(std::uint8_t attr) { attribute_ = attr; }

  void print(std::string_view text) {
    const bool tooLong = text.size() > static_cast<std::size_t>(kScreenColumns + 1 - column_);
    if (tooLong && column_ != 1 && column_ != Screen::kPendingWrapColumn) newLine();
    for (const char byte : text)
      act(static_cast<std::uint8_t>(byte));
  }

  void printLine(std::string_view text) {
    print(text);
    newLine();
  }

  void tab(int column) {
    if (column_ > column) newLine();
    while (column_ < column)
      put(' ');
  }

  bool matches(const Screen& screen) const {
    if (screen.row() != row_ || screen.column() != column_) return false;
    if (screen.bellCount() != bells_ || screen.attribute() != attribute_) return false;
    for (int row = 1; row <= kScreenRows; ++row) {
      const Row& expected = rowAt(row);
      if (!std::ranges::equal(screen.grid().characters(row), expected.characters) ||
          !std::ranges::equal(screen.grid().attributes(row), expected.attributes)) {
        return false;
      }
    }
    return true;
  }

private:
  struct Row {
    std::array<std::uint8_t, kScreenColumns> characters;
    std::array<std::uint8_t, kScreenColumns> attributes;
  };

  void act(std::uint8_t byte) {
    switch (byte) {
      case 7:
        ++bells_;
        break;
      case 9:
        if (column_ == Screen::kPendingWrapColumn) newLine();
        for (int spaces = 8 - (column_ - 1) % 8; spaces > 0; --spaces)
          put(' ');
        break;
      case 10:
      case 13:
        newLine();
        break;
      case 11:
        row_ = column_ = 1;
        break;
      case 12:
        clear();
        break;
      case 28:
        if (column_ < kScreenColumns) {
          ++column_;
        } else if (row_ < kWindowRows) {
          ++row_;
          column_ = 1;
        }
        break;
      case 29:
        if (column_ > 1) {
          --column_;
        } else if (row_ > 1 && row_ <= kWindowRows) {
          --row_;
          column_ = kScreenColumns;
        }
        break;
      case 30:
        if (row_ > 1 && row_ <= kWindowRows) --row_;
        break;
      case 31:
        if (row_ < kWindowRows) ++row_;
        break;
      default:
        put(byte);
        break;
    }
  }

  void put(std::uint8_t character) {
    if (column_ == Screen::kPendingWrapColumn) newLine();
    rowAt(row_).characters[indexOf(column_)] = character;
    rowAt(row_).attributes[indexOf(column_)] = attribute_;
    ++column_;
  }

  void newLine() {
    column_ = 1;
    if (row_ < kWindowRows) {
      ++row_;
      return;
    }
    row_ = kWindowRows;
    for (int row = 1; row < kWindowRows; ++row)
      rowAt(row) = rowAt(row + 1);
    blankRow(kWindowRows);
  }

  void clear() {
    for (int row = 1; row <= kScreenRows; ++row)
      blankRow(row);
    row_ = column_ = 1;
  }

  void blankRow(int row) {
    rowAt(row).characters.fill(' ');
    rowAt(row).attributes.fill(attribute_);
  }

  // Rows and columns count from 1, as on the screen.
  Row& rowAt(int row) { return rows_[static_cast<std::size_t>(row - 1)]; }
  const Row& rowAt(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }
  static std::size_t indexOf(int column) { return static_cast<std::size_t>(column - 1); }

  std::array<Row, kScreenRows> rows_;
  int row_;
  int column_;
  std::uint8_t attribute_;
  std::uint64_t bells_ = 0;
};

using StatusRow = std::array<Cell, kScreenColumns>;

StatusRow statusRowOf(const Screen& screen) {
  StatusRow cells;
  for (int column = 1; column <= kScreenColumns; ++column)
    cells[static_cast<std::size_t>(column - 1)] = screen.cell(kStatusRow, column);
  return cells;
}

// Only a clear, or writing while the cursor is on row 25, changes row 25.
void checkStatusRow(const Screen& screen, const StatusRow& before, bool startedOnStatusRow,
                    bool cleared) {
  const StatusRow after = statusRowOf(screen);
  if (cleared) {
    for (const Cell& cell : after) {
      require(cell == Cell{' ', screen.attribute()}, "a clear blanks row 25");
    }
  } else if (!startedOnStatusRow) {
    require(after == before, "row 25 unchanged from outside it");
  }
}

void checkCursor(const Screen& screen) {
  require(screen.row() >= 1 && screen.row() <= kScreenRows, "cursor row in 1-25");
  require(screen.column() >= 1 && screen.column() <= Screen::kPendingWrapColumn,
          "cursor column in 1-81");
}

bool clears(std::string_view text) {
  return text.find('\f') != std::string_view::npos;
}

// A whole number in the number form: the digits as the standard library gives them, up to 16
// of them; beyond, the exponent form of the number as a double.
std::string wholeNumberText(std::int64_t value) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (magnitude >= 10'000'000'000'000'000) return formatNumber(static_cast<double>(value));
  return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

// One printing call taken from the input; returns whether it may have cleared the screen.
bool printOneCall(FuzzInput& input, Screen& screen, ReferenceScreen& reference) {
  switch (input.byte() % 6) {
    case 0: {
      const std::string_view text = input.chunk();
      printText(screen, text);
      reference.print(text);
      return clears(text);
    }
    case 1: {
      const std::string_view text = input.chunk();
      printTextLine(screen, text);
      reference.printLine(text);
      return clears(text);
    }
    case 2: {
      const int column = input.inRange(1, kScreenColumns);
      tabToColumn(screen, column);
      reference.tab(column);
      return false;
    }
    case 3: {
      const double value = input.number();
      printNumber(screen, value);
      reference.print(formatNumber(value));
      return false;
    }
    case 4: {
      const std::int64_t value = input.wholeNumber();
      printWholeNumber(screen, value);
      reference.print(wholeNumberText(value));
      return false;
    }
    default: {
      const std::uint8_t attr = input.byte();
      screen.setAttribute(attr);
      reference.setAttribute(attr);
      return false;
    }
  }
}

}  // namespace
}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::fuzz;

  FuzzInput input(data, size);
  Screen screen = screenFromInput(input);
  ReferenceScreen reference(screen);

  while (!input.empty()) {
    const StatusRow statusBefore = statusRowOf(screen);
    const bool startedOnStatusRow = screen.row() == kStatusRow;
    const bool cleared = printOneCall(input, screen, reference);
    checkCursor(screen);
    checkStatusRow(screen, statusBefore, startedOnStatusRow, cleared);
    require(reference.matches(screen), "screen matches the byte-at-a-time rendering");
  }
  return 0;
}
