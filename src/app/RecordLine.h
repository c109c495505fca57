#pragma once

#include <string_view>

#include "app/CallersFile.h"
#include "console/Console.h"

namespace qm {

// The one display form of a record in both modes: the record number in the number form, the 64
// bytes of the record from column 7 (or, behind a number of five digits or more, right after the
// number's trailing blank), the end of the line. Up to fourteen digits the line is one row; a
// longer number leaves too little of the row, and the printing rules start the record on the
// next one.

// The first half: the number and the move to where the record text starts.
void printRecordNumber(Console& console, RecordNumber number);

// The whole record line.
void printRecordLine(Console& console, RecordNumber number, std::string_view record);

}  // namespace qm
