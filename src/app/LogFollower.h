#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AnswerOutput.h"
#include "app/AnswerReport.h"
#include "app/KeptRecord.h"
#include "app/LogWatch.h"
#include "app/MessageSink.h"
#include "app/NamedLog.h"
#include "app/SessionWalk.h"

namespace qm {

// --follow: after the answer, the log stays open and each new answer is written as the host
// appends records: a new match with its logon record, a new record of a chosen session (with
// --session, of one that holds a match), only whole records (a partial one waits until it is
// whole). It wakes when the log changes (LogWatch), costing nothing while it does not. A log that
// shrinks or is replaced by another file under its name is said once on standard error, and
// followed from the end of what it then holds. It ends only on a failure, which it throws
// (AnswerFailure); Ctrl-C ends the program.
class LogFollower {
public:
  struct Parts {
    LogReaders& readers;
    const WalkPlan& plan;
    SessionVisitor& answer;
    ReportForm& form;
    AnswerOutput& output;
    MessageSink& messages;
  };

  // `log` answered up to record `answered` (whole records).
  LogFollower(const Parts& parts, NamedLog log, RecordNumber answered);

  [[noreturn]] void run();

private:
  void lookAtTheLog();
  bool replaced();
  std::uint64_t length();
  void goOnFromTheEnd(std::uint64_t length);
  void takeNewRecords(RecordNumber last, std::uint64_t length);
  void take(RecordNumber number, std::string_view record);
  SessionChoice::Verdict verdict();
  // The session's records before `number`, read again, as the start of the part to write.
  void holdTheSessionBefore(RecordNumber number);
  // A record of the part; a part of a block's records is written at once, so that a long append
  // is never held whole.
  void hold(RecordNumber number, std::string_view record, bool holdsTheText);
  void writePart();
  std::optional<ReportedRecord> logon() const;

  Parts parts_;
  std::optional<NamedLog> log_;  // always there: replaced by the file that takes its name
  std::string path_;
  std::unique_ptr<LogWatch> watch_;
  RecordNumber answered_;
  // The session the newest record is in.
  std::optional<KeptRecord> logon_;
  RecordNumber sessionFirst_ = 1;
  std::optional<SessionChoice::Verdict> verdict_;
  // With --session: whether the session has been written (it held a match).
  bool written_ = false;
  // The records of the session to write at the end of this look, or once they fill a block.
  std::vector<HeldRecord> part_;
};

}  // namespace qm
