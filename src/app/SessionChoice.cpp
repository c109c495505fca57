#include "app/SessionChoice.h"

namespace qm {

SessionChoice::SessionChoice(std::optional<std::string> callerText, RecordMatcher::Case letterCase,
                             std::optional<CalendarDate> since, std::optional<CalendarDate> until)
    : since_(since), until_(until) {
  if (callerText) caller_.emplace(*callerText, letterCase);
}

SessionChoice::Verdict SessionChoice::judge(std::optional<std::string_view> logon) const {
  if (caller_ && (!logon || !caller_->matches(*logon))) return Verdict::leftOut;
  return judgeHoldingTheCaller(logon);
}

SessionChoice::Verdict SessionChoice::judgeHoldingTheCaller(
    std::optional<std::string_view> logon) const {
  if (!since_ && !until_) return Verdict::chosen;
  const std::optional<CalendarDate> date = logon ? dates_.dateOf(*logon) : std::nullopt;
  if (!date) return Verdict::undated;
  if ((since_ && *date < *since_) || (until_ && *until_ < *date)) return Verdict::leftOut;
  return Verdict::chosen;
}

}  // namespace qm
