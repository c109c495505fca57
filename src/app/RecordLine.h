#pragma once

#include <string_view>

#include "app/CallersFile.h"
#include "console/Console.h"

namespace qm {

// The one display form of a record in both modes: the record number in the number form, a tab
// to column 7, the 64 bytes of the record, the end of the line.

// The first half: the number and the tab. For a number of five digits or more the tab moves
// the record text to the next row.
void printRecordNumber(Console& console, RecordNumber number);

// The whole record line.
void printRecordLine(Console& console, RecordNumber number, std::string_view record);

}  // namespace qm
