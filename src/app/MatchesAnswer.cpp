#include "app/MatchesAnswer.h"

namespace qm {

void MatchesAnswer::match(const ReportedRecord& match, const std::optional<ReportedRecord>& logon) {
  ++found_;
  if (count_) return;
  appendMatch(output_.text(), form_, match, logon);
  output_.answerWhole();
}

void MatchesAnswer::session(RecordNumber /*first*/, RecordNumber /*last*/,
                            const std::optional<ReportedRecord>& /*logon*/,
                            SessionRecords& /*records*/) {}

}  // namespace qm
