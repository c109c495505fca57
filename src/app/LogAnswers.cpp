#include "app/LogAnswers.h"

#include <cstring>

#include "app/AnswerOutcome.h"
#include "app/AnswerOutput.h"
#include "app/AnswerReport.h"
#include "app/CallersFile.h"
#include "app/LogFollower.h"
#include "app/MatchesAnswer.h"
#include "app/NamedLog.h"
#include "app/RecordMatcher.h"
#include "app/SessionChoice.h"
#include "app/SessionWalk.h"
#include "app/SessionsAnswer.h"

namespace qm {
namespace {

// What every log of a run is answered with.
class Answers {
public:
  Answers(FileSystem& fileSystem, const AnswerRequest& request, TextSink& out,
          MessageSink& messages)
      : request_(request),
        messages_(messages),
        forms_(makeByteForms(request.encoding == TextEncoding::utf8)),
        letterCase_(request.ignoreCase ? RecordMatcher::Case::ignored : RecordMatcher::Case::exact),
        choice_(request.callerText, letterCase_, request.since, request.until),
        output_(out, request.eager || request.follow),
        readers_(fileSystem) {
    if (request.findText) matcher_.emplace(*request.findText, letterCase_);
    plan_.answer = request.findText && !request.session ? WalkPlan::Answer::matches
                                                        : WalkPlan::Answer::sessions;
    plan_.matcher = matcher_ ? &*matcher_ : nullptr;
    plan_.choice = &choice_;
    plan_.inOrder = !request.count;
  }

  int run() {
    sayOfTextsTooLong();
    std::vector<std::string> names = request_.logs;
    if (names.empty()) names.emplace_back(kCallersFileName);
    try {
      for (const std::string& name : names)
        answerLog(name, names.size() > 1);
      output_.flush();
    } catch (const OutputFailure& lost) {
      // Nothing more can be answered.
      messages_.say(lost.message);
      return AnswerOutcome::kTrouble;
    }
    if (trouble_) return AnswerOutcome::kTrouble;
    return found_ ? AnswerOutcome::kFound : AnswerOutcome::kNothingFound;
  }

private:
  void sayOfTextsTooLong() {
    const auto sayIfTooLong = [&](const std::optional<std::string>& text, const char* what) {
      if (!text || text->size() <= kRecordLength) return;
      messages_.say(std::string(what) + " is " + std::to_string(text->size()) +
                    " bytes, longer than a record (64 bytes): it matches nothing");
    };
    sayIfTooLong(request_.findText, "the text to find");
    sayIfTooLong(request_.callerText, "the caller's text");
  }

  void answerLog(const std::string& name, bool several) {
    const NamedLog::Pipes pipes =
        request_.follow ? NamedLog::Pipes::refusedToFollow : NamedLog::Pipes::readAsStream;
    NamedLog log = name == NamedLog::kStandardInputArgument
                       ? NamedLog::standardInput(readers_.fileSystem())
                       : NamedLog::open(readers_.fileSystem(), name, pipes);
    if (!log.isOpen()) return failed(log.failure());
    ReportForm form;
    form.forms = &forms_;
    form.json = request_.json;
    form.logName = log.isStandardInput() ? std::string(NamedLog::kStandardInputName) : name;
    if (several) form.linePrefix = escapeControls(form.logName, request_.encoding) + ":";
    MatchesAnswer matches(output_, form, request_.count);
    SessionsAnswer sessions(output_, form, request_.count);
    SessionVisitor& answer = plan_.answer == WalkPlan::Answer::matches
                                 ? static_cast<SessionVisitor&>(matches)
                                 : sessions;
    std::optional<RecordNumber> answered;
    try {
      answered = answerWith(log, form, answer);
      if (request_.count) {
        appendCount(output_.text(), form, matches.found() + sessions.found());
        output_.answerWhole();
      }
    } catch (const AnswerFailure& failure) {
      failed(failure.message);
    }
    found_ = found_ || matches.found() + sessions.found() > 0;
    if (request_.follow && answered) follow(std::move(log), form, answer, *answered);
  }

  // The answer of the open log; the records answered, for a follow to go on from (none for a
  // stream).
  std::optional<RecordNumber> answerWith(const NamedLog& log, ReportForm& form,
                                         SessionVisitor& answer) {
    std::uint64_t length = 0;
    if (!log.isStream()) {
      int error = 0;
      if (!readers_.fileSystem().length(log.handle(), length, error)) {
        throw AnswerFailure{log.failureOf(error)};
      }
    }
    // A file to follow whose length is 0 is an empty log, to be followed from its start.
    if (log.isStream() || (length == 0 && !request_.follow)) {
      // Standard input or a pipe, or a file whose length reads 0 though it may hold bytes
      // (those the system makes, under /proc): read as a stream, to its end.
      StreamWalk stream(plan_, answer);
      WalkSummary summary;
      try {
        summary = stream.read(readers_, log);
      } catch (const AnswerFailure&) {
        // What was found before the failure is told all the same.
        form.numberWidth = digitsOf(stream.recordsRead());
        stream.tell();
        throw;
      }
      form.numberWidth = digitsOf(summary.records);
      stream.tell();
      sayOfTheLength(log, summary.bytes);
      sayOfTheUndated(log, summary);
      return std::nullopt;
    }
    sayOfTheLength(log, length);
    // A follow answers whole records: a partial one waits until the host has written it all.
    const std::uint64_t end = request_.follow ? length - length % kRecordLength : length;
    form.numberWidth = digitsOf(recordsIn(end));
    sayOfTheUndated(log, walkBackwards(readers_, log, end, plan_, answer));
    return static_cast<RecordNumber>(end / kRecordLength);
  }

  void follow(NamedLog log, ReportForm& form, SessionVisitor& answer, RecordNumber answered) {
    LogFollower::Parts parts{readers_, plan_, answer, form, output_, messages_};
    try {
      output_.flush();
      LogFollower(parts, std::move(log), answered).run();
    } catch (const AnswerFailure& failure) {
      failed(failure.message);
    }
  }

  void sayOfTheLength(const NamedLog& log, std::uint64_t bytes) {
    if (bytes % kRecordLength == 0) return;
    messages_.say(log.path() + ": " + std::to_string(bytes) +
                  " bytes is not a whole number of 64-byte records");
  }

  void sayOfTheUndated(const NamedLog& log, const WalkSummary& summary) {
    if (summary.undated == 0) return;
    messages_.say(log.path() + ": " + std::to_string(summary.undated) +
                  (summary.undated == 1 ? " session" : " sessions") + " without a date left out");
  }

  // What was found before the failure goes out first, as grep does.
  void failed(const std::string& message) {
    output_.flush();
    messages_.say(message);
    trouble_ = true;
  }

  const AnswerRequest& request_;
  MessageSink& messages_;
  ByteForms forms_;
  RecordMatcher::Case letterCase_;
  std::optional<RecordMatcher> matcher_;
  SessionChoice choice_;
  WalkPlan plan_;
  AnswerOutput output_;
  LogReaders readers_;
  bool found_ = false;
  bool trouble_ = false;
};

}  // namespace

int answerLogs(FileSystem& fileSystem, const AnswerRequest& request, TextSink& out,
               MessageSink& messages) {
  return Answers(fileSystem, request, out, messages).run();
}

}  // namespace qm
