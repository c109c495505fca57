#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/Screen.h"

namespace qm {

// A record of a log is 64 bytes, as the host writes it: the listing steps through runs of them
// and holds their lines, the application reads the log by them (app/LogRecord.h).
inline constexpr std::size_t kRecordLength = 64;

// A record line, the one display form of a record of a log: the record number in the number
// form, the record's bytes from column 7 (or, behind a number of five digits or more, right
// after the number's trailing blank), the end of the line. Up to fourteen digits the line is one
// row; a longer number leaves too little of the row, and the printing rules start the record on
// the next one. From 10^16 the number form is the exponent form, one row again for a short one
// such as 1D+16.
struct RecordLine {
  std::int64_t number = 0;
  std::string_view text;
};

// The first half of a record line: the number and the move to where the record's bytes start.
void printRecordNumber(Screen& screen, std::int64_t number);

// The whole record line.
void printRecordLine(Screen& screen, const RecordLine& line);

}  // namespace qm
