#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/CalendarDate.h"
#include "app/LogRecord.h"

namespace qm {

// The host writes a logon record from column 1 when a caller logs on and indents the records of
// what the caller then does: a record whose first byte is neither a blank nor NUL begins a
// caller's session. The session is that record and the records after it, up to the next logon
// record; records before a log's first logon record form a session without one.
inline bool beginsALogonRecord(char firstByte) {
  return firstByte != ' ' && firstByte != '\0';
}
inline bool isLogonRecord(std::string_view record) {
  return !record.empty() && beginsALogonRecord(record.front());
}

// Which of `count` (at most 64) records of kRecordLength bytes from `records` are logon records:
// bit i for record i. Branch-free, for the walks that look at every record.
inline std::uint64_t logonRecordsAmong(const char* records, std::size_t count) {
  std::uint64_t logons = 0;
  for (std::size_t i = 0; i < count; ++i)
    logons |= std::uint64_t{beginsALogonRecord(records[i * kRecordLength])} << i;
  return logons;
}

struct ClockTime {
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59

  friend bool operator==(const ClockTime&, const ClockTime&) = default;
  // HH:MM.
  std::string text() const;
};

// What a logon record says of its call, as far as it says it plainly:
//
//   JUDY MEYER            MEMPHIS, TN       03-20-87 08:05   300
//
// - the date: the first MM-DD-YY or MM-DD-YYYY in the text that names a day that exists, not
//   part of a longer run of digits (years 80-99 are 19xx, 00-79 20xx);
// - the time: the first HH:MM after that date (hours 00-23, minutes 00-59), not part of a longer
//   run of digits;
// - the caller's name: the text before the first run of two or more blanks (the whole trimmed
//   text when there is none).
// A logon without such a date has neither date nor time; nothing else is guessed.
struct LogonFacts {
  std::string_view name;  // a view into the record
  std::optional<CalendarDate> date;
  std::optional<ClockTime> time;
};

LogonFacts readLogon(std::string_view record);
// The date alone, as readLogon reads it, for filters that look at nothing else.
std::optional<CalendarDate> logonDate(std::string_view record);

// The dates of many logon records of one log, as logonDate reads them, read faster where the log
// writes its dates in one column: where the last date stood is looked at first, and the record
// read whole only when no date stands there or an earlier one might.
class LogonDates {
public:
  std::optional<CalendarDate> dateOf(std::string_view record) {
    const int key = keyOf(record);
    return key != 0 ? std::optional(CalendarDate::ofKey(key)) : std::nullopt;
  }
  // The date's key (CalendarDate::key), 0 for none.
  int keyOf(std::string_view record);

private:
  int keyReadOf(std::string_view text);

  static constexpr std::size_t kNone = 64;
  std::size_t column_ = kNone;
  // The 8 bytes of the last short date read at the column, and its key: the calls of one day
  // follow one another.
  std::uint64_t lastBytes_ = 0;
  int lastKey_ = 0;
};

}  // namespace qm
