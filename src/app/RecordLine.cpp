#include "app/RecordLine.h"

namespace qm {

constexpr int kRecordTextColumn = 7;

void printRecordNumber(Console& console, RecordNumber number) {
  console.printWholeNumber(number);
  // A number of five digits or more already reaches past column 6; a tab to column 7 would put
  // the record on the next row, so it follows the number's trailing blank instead.
  if (console.screen().column() <= kRecordTextColumn) console.tab(kRecordTextColumn);
}

void printRecordLine(Console& console, RecordNumber number, std::string_view record) {
  printRecordNumber(console, number);
  console.printLine(record);
}

}  // namespace qm
