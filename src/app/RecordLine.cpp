#include "app/RecordLine.h"

namespace qm {

constexpr int kRecordTextColumn = 7;

void printRecordNumber(Console& console, RecordNumber number) {
  console.printWholeNumber(number);
  console.tab(kRecordTextColumn);
}

void printRecordLine(Console& console, RecordNumber number, std::string_view record) {
  printRecordNumber(console, number);
  console.printLine(record);
}

}  // namespace qm
