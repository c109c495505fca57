#include "console/RecordLine.h"

#include "console/Printer.h"

namespace qm {
namespace {

constexpr int kRecordTextColumn = 7;

}  // namespace

void printRecordNumber(Screen& screen, std::int64_t number) {
  printWholeNumber(screen, number);
  // A number of five digits or more already reaches past column 6; a tab to column 7 would put
  // the record on the next row, so it follows the number's trailing blank instead.
  if (screen.column() <= kRecordTextColumn) tabToColumn(screen, kRecordTextColumn);
}

void printRecordLine(Screen& screen, const RecordLine& line) {
  printRecordNumber(screen, line.number);
  printTextLine(screen, line.text);
}

}  // namespace qm
