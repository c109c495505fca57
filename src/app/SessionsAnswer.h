#pragma once

#include <cstdint>
#include <optional>

#include "app/AnswerOutput.h"
#include "app/AnswerReport.h"
#include "app/SessionWalk.h"

namespace qm {

// The answer of --caller, --since and --until without --find, and of --session: every chosen
// session whole, in the order its records were written, newest session first (appendSession*),
// the records holding the text to find marked (as the walk tells them); or, for --count, how
// many sessions there are.
//
// In a follow a session comes in parts, the records just written: a part that goes on from the
// last one written adds its records to it, any other is written as a session of its own, headed
// by its logon record.
class SessionsAnswer : public SessionVisitor {
public:
  SessionsAnswer(AnswerOutput& output, const ReportForm& form, bool count)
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
  // The block this answer wrote last, while no other came after it: its session's logon
  // record (0: none) and its last record.
  struct Block {
    RecordNumber logon = 0;
    RecordNumber last = 0;
    long number = 0;  // among the output's blocks
  };
  std::optional<Block> lastBlock_;
};

}  // namespace qm
