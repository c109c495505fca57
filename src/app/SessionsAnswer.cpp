#include "app/SessionsAnswer.h"

namespace qm {

void SessionsAnswer::match(const ReportedRecord& /*match*/,
                           const std::optional<ReportedRecord>& /*logon*/) {}

void SessionsAnswer::session(RecordNumber first, RecordNumber last,
                             const std::optional<ReportedRecord>& logon, SessionRecords& records) {
  const RecordNumber logonNumber = logon ? logon->number : 0;
  const bool goesOn = !form_.json && lastBlock_ && lastBlock_->logon == logonNumber &&
                      lastBlock_->last + 1 == first && lastBlock_->number == output_.blocks();
  if (!goesOn) ++found_;
  if (count_) return;
  std::string& out = output_.text();
  if (!goesOn) {
    appendSessionHead(out, form_, logon, logon && logon->number == first, output_.blocks() > 0);
    output_.noteBlock();
  }
  bool firstOfSession = true;
  records.forEach(first, last, [&](const ReportedRecord& record, bool holdsTheText) {
    appendSessionRecord(out, form_, record, logon.has_value() && record.number == logonNumber,
                        holdsTheText, firstOfSession);
    firstOfSession = false;
    output_.writeIfFull();
  });
  appendSessionEnd(out, form_);
  lastBlock_ = Block{logonNumber, last, output_.blocks()};
  output_.answerWhole();
}

}  // namespace qm
