#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/CalendarDate.h"
#include "app/Logon.h"
#include "app/RecordMatcher.h"

namespace qm {

// Which of a log's sessions an answer takes, by what their logon record says: those whose logon
// record holds a text (--caller, matched as --find matches), those whose logon date lies in a
// range (--since, --until, inclusive); both together when both are asked; every session when
// nothing is.
class SessionChoice {
public:
  enum class Verdict {
    chosen,
    leftOut,
    // The range would judge it but its logon record has no date (or it has none): left out, and
    // counted for the user.
    undated,
  };

  SessionChoice(std::optional<std::string> callerText, RecordMatcher::Case letterCase,
                std::optional<CalendarDate> since, std::optional<CalendarDate> until);

  // The session whose logon record is `logon`; none for the records before a log's first logon
  // record.
  Verdict judge(std::optional<std::string_view> logon) const;
  bool takesEvery() const { return !caller_ && !dated_; }

  // The caller's text, for a walk that finds the records holding it many at a time (none when it
  // is not asked), and judge() for a logon record known to hold it.
  const RecordMatcher* callerText() const { return caller_ ? &*caller_ : nullptr; }
  // Inline: the date filters ask it of every logon record.
  Verdict judgeHoldingTheCaller(std::optional<std::string_view> logon) const {
    if (!dated_) return Verdict::chosen;
    const int day = logon ? dates_.keyOf(*logon) : 0;
    if (day == 0) return Verdict::undated;
    return day < sinceKey_ || day > untilKey_ ? Verdict::leftOut : Verdict::chosen;
  }

private:
  std::optional<RecordMatcher> caller_;
  // Whether a range of days is asked, and the range as keys (CalendarDate::key), open where not
  // given.
  bool dated_;
  int sinceKey_;
  int untilKey_;
  // Where the log writes its dates, remembered from one logon record to the next: it changes how
  // fast a date is read, never what is read.
  mutable LogonDates dates_;
};

}  // namespace qm
