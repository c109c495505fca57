#include "app/DateFinder.h"

#include <algorithm>
#include <optional>

#include "app/Logon.h"

namespace qm {
namespace {

bool isDatedLogon(std::string_view record) {
  return isLogonRecord(record) && logonDate(record).has_value();
}

}  // namespace

DateFinder::Result DateFinder::bySearch() {
  probes_.clear();
  const RecordNumber count = log_.count();
  // P(n): the nearest dated logon at or below record n is on or before the date, or there is
  // none. It holds from record 1 up to the session sought and fails above it, where the dates
  // grow; `low` is the highest record known to hold it (0: none yet), `high` the lowest known
  // not to.
  RecordNumber low = 0;
  RecordNumber lowLogon = 0;
  RecordNumber high = count + 1;
  // The newest dated logon first: on or before the date, it is the session sought whatever the
  // dates below it; after it, it bounds the search, and an older log appended below it shows
  // as dates that do not grow. Beyond a probe's reach (a long last session) it is not known,
  // and the search goes on without it.
  if (count > 0) {
    const Probe newest = probe(count);
    switch (newest.kind) {
      case Probe::Kind::unreadable:
        return {Result::Kind::unreadable, 0, newest.error};
      case Probe::Kind::unknown:
        break;
      case Probe::Kind::noneBelow:
        return {Result::Kind::none, 0, 0};
      case Probe::Kind::dated:
        if (onOrBefore(newest.date)) return {Result::Kind::found, newest.logon, 0};
        probes_.push_back(newest);
        high = newest.logon;
        break;
    }
  }
  while (high - low > 1) {
    const RecordNumber middle = low + (high - low) / 2;
    const Probe found = probe(middle);
    switch (found.kind) {
      case Probe::Kind::unreadable:
        return {Result::Kind::unreadable, 0, found.error};
      case Probe::Kind::unknown:
        return {Result::Kind::needsScan, 0, 0};
      case Probe::Kind::noneBelow:
        low = middle;
        lowLogon = 0;
        break;
      case Probe::Kind::dated:
        probes_.push_back(found);
        if (onOrBefore(found.date)) {
          low = middle;
          lowLogon = found.logon;
        } else {
          // Every record from that logon up to the middle has it as its nearest.
          if (found.logon <= low) return {Result::Kind::needsScan, 0, 0};
          high = found.logon;
        }
        break;
    }
  }
  if (!datesGrow(lowLogon)) return {Result::Kind::needsScan, 0, 0};
  if (lowLogon == 0) return {Result::Kind::none, 0, 0};
  return {Result::Kind::found, lowLogon, 0};
}

DateFinder::Probe DateFinder::probe(RecordNumber number) {
  static const BlockTest datedLogon = recordTest(Toward::older, isDatedLogon);
  const RecordNumber lowest = std::max<RecordNumber>(1, number - kProbeDepth + 1);
  const ScanOutcome outcome = scanLog(log_, number, lowest, Toward::older, datedLogon);
  Probe found;
  switch (outcome.kind) {
    case ScanOutcome::Kind::found:
      found.kind = Probe::Kind::dated;
      found.logon = outcome.record;
      found.date = *logonDate(outcome.bytes);
      break;
    case ScanOutcome::Kind::unreadable:
      found.kind = Probe::Kind::unreadable;
      found.error = outcome.error;
      break;
    default:
      found.kind = lowest == 1 ? Probe::Kind::noneBelow : Probe::Kind::unknown;
      break;
  }
  return found;
}

bool DateFinder::datesGrow(RecordNumber logon) {
  std::sort(probes_.begin(), probes_.end(),
            [](const Probe& a, const Probe& b) { return a.logon < b.logon; });
  for (std::size_t at = 1; at < probes_.size(); ++at) {
    if (probes_[at].date < probes_[at - 1].date) return false;
  }
  // The next dated logon above the one found must be after the date.
  static const BlockTest datedLogon = recordTest(Toward::newer, isDatedLogon);
  const RecordNumber from = logon + 1;
  const RecordNumber highest = std::min(log_.count(), logon + kProbeDepth);
  if (from > highest) return true;
  const ScanOutcome next = scanLog(log_, from, highest, Toward::newer, datedLogon);
  return next.kind != ScanOutcome::Kind::found || !onOrBefore(*logonDate(next.bytes));
}

BlockTest DateFinder::scanTest() const {
  return recordTest(Toward::older, [date = date_](std::string_view record) {
    if (!isLogonRecord(record)) return false;
    const std::optional<CalendarDate> dated = logonDate(record);
    return dated && *dated <= date;
  });
}

}  // namespace qm
