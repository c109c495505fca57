#pragma once

#include <cstdint>

#include "app/AnswerOutput.h"
#include "app/AnswerReport.h"
#include "app/SessionWalk.h"

namespace qm {

// The answer of --find: every record of the chosen sessions that holds the text, newest first,
// each with its session's logon record (appendMatch); or, for --count, how many there are.
class MatchesAnswer : public SessionVisitor {
public:
  MatchesAnswer(AnswerOutput& output, const ReportForm& form, bool count)
      : output_(output), form_(form), count_(count) {}

  void match(const ReportedRecord& match, const std::optional<ReportedRecord>& logon) override;
  void session(RecordNumber first, RecordNumber last, const std::optional<ReportedRecord>& logon,
               SessionRecords& records) override;

  std::int64_t found() const { return found_; }

private:
  AnswerOutput& output_;
  const ReportForm& form_;
  bool count_;
  std::int64_t found_ = 0;
};

}  // namespace qm
