#pragma once

#include <vector>

#include "app/CalendarDate.h"
#include "app/LogRecord.h"
#include "app/LogScan.h"
#include "app/ViewedLog.h"

namespace qm {

// The newest session on or before a date: the highest-numbered logon record whose date
// (logonDate) is that date or earlier.
//
// A host writes its sessions in the order of their dates, so the dates grow with the record
// number and a binary search finds the session in O(log n) reads, each a probe of the nearest
// dated logon at or below a record, the newest record first. Where the probes see dates that do not
// grow with the record number, where the session found has a later one on or before the date right
// above it, or where a probe but the first finds no dated logon within kProbeDepth records (a
// hole in the log, logons without dates), the binary search cannot be trusted: it says so, and the
// caller scans the log from its newest record down with scanTest().
class DateFinder {
public:
  static constexpr RecordNumber kProbeDepth = RecordReader::kBlockRecords;

  struct Result {
    enum class Kind { found, none, needsScan, unreadable };
    Kind kind = Kind::none;
    RecordNumber logon = 0;
    int error = 0;
  };

  DateFinder(ViewedLog& log, CalendarDate date) : log_(log), date_(date) {}

  Result bySearch();
  // The test of the scan that stands in for the binary search, going older.
  BlockTest scanTest() const;

private:
  struct Probe {
    enum class Kind { dated, noneBelow, unknown, unreadable };
    Kind kind = Kind::unknown;
    RecordNumber logon = 0;
    CalendarDate date;
    int error = 0;
  };

  // The nearest dated logon at or below `number`, looked for within kProbeDepth records.
  Probe probe(RecordNumber number);
  bool onOrBefore(const CalendarDate& date) const { return date <= date_; }
  // Whether the dates probed grow with the record number, and no later session above `logon`
  // is on or before the date.
  bool datesGrow(RecordNumber logon);

  ViewedLog& log_;
  CalendarDate date_;
  std::vector<Probe> probes_;
};

}  // namespace qm
