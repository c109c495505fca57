#include "app/LogFollower.h"

#include <algorithm>
#include <cstring>

#include "app/AnswerOutcome.h"
#include "app/Logon.h"

namespace qm {
namespace {

constexpr RecordNumber wholeRecordsIn(std::uint64_t length) {
  return static_cast<RecordNumber>(std::min(length, kLongestFile) / kRecordLength);
}

}  // namespace

LogFollower::LogFollower(const Parts& parts, NamedLog log, RecordNumber answered)
    : parts_(parts), log_(std::move(log)), path_(log_->path()), answered_(answered) {}

void LogFollower::run() {
  FileSystem& fileSystem = parts_.readers.fileSystem();
  int error = 0;
  watch_ = fileSystem.watch(path_, error);
  if (!watch_) throw AnswerFailure{log_->failureOf(error)};
  if (const int why = watch_->untoldBecause(); why != 0) {
    parts_.messages.say(path_ + ": not told of changes (" + std::strerror(why) +
                        "): looking every second");
  }
  goOnFromTheEnd(offsetOfRecord(answered_ + 1));
  // What the host wrote between the answer and the watch is answered before the first wait.
  for (;;) {
    lookAtTheLog();
    if (!watch_->waitForChange(error)) throw AnswerFailure{log_->failureOf(error)};
  }
}

void LogFollower::lookAtTheLog() {
  if (replaced()) {
    parts_.messages.say(path_ + ": replaced; going on from its end");
    goOnFromTheEnd(length());
    return;
  }
  const std::uint64_t now = length();
  if (now < offsetOfRecord(answered_ + 1)) {
    parts_.messages.say(path_ + ": shrank; going on from its end");
    goOnFromTheEnd(now);
    return;
  }
  const RecordNumber whole = wholeRecordsIn(now);
  if (whole > answered_) takeNewRecords(whole, now);
}

// Whether the name now names another file than the one open; if so, that one is opened.
bool LogFollower::replaced() {
  FileSystem& fileSystem = parts_.readers.fileSystem();
  FileIdentity named;
  FileIdentity open;
  int error = 0;
  // A name that names nothing (the log removed, the new one not made yet) is no replacement.
  if (!fileSystem.identifyPath(path_, named, error)) return false;
  if (!fileSystem.identify(log_->handle(), open, error))
    throw AnswerFailure{log_->failureOf(error)};
  if (named == open) return false;
  NamedLog now = NamedLog::open(fileSystem, path_);
  if (!now.isOpen()) return false;
  log_.reset();
  log_.emplace(std::move(now));
  return true;
}

std::uint64_t LogFollower::length() {
  std::uint64_t bytes = 0;
  int error = 0;
  if (!parts_.readers.fileSystem().length(log_->handle(), bytes, error)) {
    throw AnswerFailure{log_->failureOf(error)};
  }
  return bytes;
}

// From now on the log is followed from its whole records of `length`: the session they end in
// is the one new records go on.
void LogFollower::goOnFromTheEnd(std::uint64_t length) {
  answered_ = wholeRecordsIn(length);
  logon_.reset();
  if (answered_ > 0) {
    LogBlocks blocks(parts_.readers.ahead(), *log_, offsetOfRecord(answered_ + 1));
    logon_ = logonAtOrBelow(blocks, answered_);
  }
  sessionFirst_ = logon_ ? logon_->number : 1;
  verdict_.reset();
  // With --session, the session was written by the answer if it held a match.
  written_ = false;
  const RecordMatcher* matcher = parts_.plan.matcher;
  if (parts_.plan.answer == WalkPlan::Answer::sessions && matcher != nullptr && answered_ > 0 &&
      verdict() == SessionChoice::Verdict::chosen) {
    LogBlocks blocks(parts_.readers.session(), *log_, offsetOfRecord(answered_ + 1));
    for (RecordNumber first = sessionFirst_; first <= answered_ && !written_;) {
      const RecordBlock& block = blocks.readStartingAt(first, answered_);
      written_ = matcher->lastMatchingRecord(block.wholeRecords(),
                                             static_cast<std::size_t>(block.count())) !=
                 RecordMatcher::kNoRecord;
      first = block.first + std::max<RecordNumber>(block.count(), 1);
    }
  }
}

void LogFollower::takeNewRecords(RecordNumber last, std::uint64_t length) {
  RecordReader& reader = parts_.readers.walk();
  parts_.form.numberWidth = digitsOf(last);
  for (RecordNumber first = answered_ + 1; first <= last;) {
    const RecordBlock block = reader.read(log_->handle(), first, last, length);
    if (block.failed()) throw AnswerFailure{log_->failureOf(block.error)};
    // Only whole records: a block cut short (the log shrank meanwhile) ends this look.
    const auto whole = static_cast<RecordNumber>(block.bytes.size() / kRecordLength);
    for (RecordNumber number = first; number < first + whole; ++number)
      take(number, block.record(number));
    answered_ = first + whole - 1;
    if (whole == 0 || block.bytes.size() % kRecordLength != 0) break;
    first += whole;
  }
  writePart();
  parts_.output.flush();
}

void LogFollower::take(RecordNumber number, std::string_view record) {
  if (isLogonRecord(record)) {
    writePart();
    logon_ = KeptRecord::of(number, record);
    sessionFirst_ = number;
    verdict_.reset();
    written_ = false;
  }
  const RecordMatcher* matcher = parts_.plan.matcher;
  const bool isMatch = matcher != nullptr && matcher->matches(record);
  if (parts_.plan.answer == WalkPlan::Answer::matches) {
    if (isMatch && verdict() == SessionChoice::Verdict::chosen) {
      parts_.answer.match({number, record}, logon());
    }
    return;
  }
  if (verdict() != SessionChoice::Verdict::chosen) return;
  if (matcher != nullptr && !written_) {
    if (!isMatch) return;
    holdTheSessionBefore(number);
    written_ = true;
  }
  hold(number, record, isMatch);
}

SessionChoice::Verdict LogFollower::verdict() {
  if (!verdict_) verdict_ = parts_.plan.choice->judge(bytesOf(logon_));
  return *verdict_;
}

void LogFollower::holdTheSessionBefore(RecordNumber number) {
  const RecordNumber before = number - 1;
  if (sessionFirst_ > before) return;
  LogBlocks blocks(parts_.readers.session(), *log_, offsetOfRecord(before + 1));
  for (RecordNumber first = sessionFirst_; first <= before;) {
    const RecordBlock& block = blocks.readStartingAt(first, before);
    for (RecordNumber at = first; at < block.first + block.count() && at <= before; ++at) {
      const std::string_view record = block.record(at);
      hold(at, record, parts_.plan.matcher->matches(record));
    }
    first = block.first + std::max<RecordNumber>(block.count(), 1);
  }
}

void LogFollower::hold(RecordNumber number, std::string_view record, bool holdsTheText) {
  part_.push_back({KeptRecord::of(number, record), holdsTheText});
  if (part_.size() >= static_cast<std::size_t>(RecordReader::kBlockRecords)) writePart();
}

void LogFollower::writePart() {
  if (part_.empty()) return;
  HeldRecords records(part_);
  parts_.answer.session(part_.front().record.number, part_.back().record.number, logon(), records);
  part_.clear();
}

std::optional<ReportedRecord> LogFollower::logon() const {
  return reportedOf(logon_);
}

}  // namespace qm
