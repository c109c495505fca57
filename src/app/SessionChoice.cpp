#include "app/SessionChoice.h"

#include <limits>

namespace qm {

SessionChoice::SessionChoice(std::optional<std::string> callerText, RecordMatcher::Case letterCase,
                             std::optional<CalendarDate> since, std::optional<CalendarDate> until)
    : dated_(since || until),
      sinceKey_(since ? since->key() : 0),
      untilKey_(until ? until->key() : std::numeric_limits<int>::max()) {
  if (callerText) caller_.emplace(*callerText, letterCase);
}

SessionChoice::Verdict SessionChoice::judge(std::optional<std::string_view> logon) const {
  if (caller_ && (!logon || !caller_->matches(*logon))) return Verdict::leftOut;
  return judgeHoldingTheCaller(logon);
}

}  // namespace qm
