#include "app/FindAnswer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/Logon.h"
#include "app/RecordMatcher.h"
#include "app/RecordReader.h"

namespace qm {
namespace {

constexpr RecordNumber kBlockRecords = RecordReader::kBlockRecords;
// The report goes out in pieces of about this size.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

// A failure that ends the search: what AnswerOutcome::error says.
struct FindFailure {
  std::string message;
};

// A record kept while it waits for the logon record of its session.
struct KeptRecord {
  RecordNumber number = 0;
  std::size_t length = 0;
  std::array<char, kRecordLength> bytes{};

  static KeptRecord of(RecordNumber number, std::string_view record) {
    KeptRecord kept;
    kept.number = number;
    kept.length = record.size();
    std::memcpy(kept.bytes.data(), record.data(), record.size());
    return kept;
  }
  ReportedRecord reported() const { return {number, {bytes.data(), length}}; }
};

// The log's blocks as the answer reads them: up to the length the log had when the answer began,
// a failed read ending the answer with "PATH: REASON". A block that comes back shorter than that
// length says means that the log shrank meanwhile (a rotation): that ends the answer too, rather
// than passing for records that were never there.
class LogBlocks {
public:
  LogBlocks(FileSystem& fileSystem, const NamedLog& log, std::uint64_t logLength)
      : reader_(fileSystem), log_(log), logLength_(logLength) {
    if (!reader_.hasBuffer()) throw FindFailure{std::strerror(ENOMEM)};
  }

  // Records `last` down to `lowest`, at most a block of them, the lowest first in the block.
  const RecordBlock& readEndingAt(RecordNumber last, RecordNumber lowest) {
    return checked(reader_.readEndingAt(log_.handle(), last, lowest, logLength_), last);
  }
  // Records from `first` on, at most a block of them, to the end of the file however long it
  // is by then: for a file whose length is not known.
  const RecordBlock& readStartingAt(RecordNumber first) {
    block_ = reader_.readStartingAt(log_.handle(), first);
    if (block_.failed()) throw FindFailure{log_.failureOf(block_.error)};
    return block_;
  }

private:
  const RecordBlock& checked(const RecordBlock& block, RecordNumber last) {
    block_ = block;
    if (block_.failed()) throw FindFailure{log_.failureOf(block_.error)};
    const std::uint64_t expected =
        std::min(logLength_, offsetOfRecord(last + 1)) - offsetOfRecord(block_.first);
    if (block_.bytes.size() < expected) throw FindFailure{log_.path() + ": " + kShrankReason};
    return block_;
  }

  static constexpr const char* kShrankReason = "File shrank while it was read";

  RecordReader reader_;
  const NamedLog& log_;
  std::uint64_t logLength_;
  RecordBlock block_;
};

class Finder {
public:
  Finder(FileSystem& fileSystem, const NamedLog& log, const FindRequest& request,
         const ByteForms& forms, TextSink& sink)
      : fileSystem_(fileSystem),
        log_(log),
        request_(request),
        forms_(forms),
        sink_(sink),
        matcher_(request.text,
                 request.ignoreCase ? RecordMatcher::Case::ignored : RecordMatcher::Case::exact) {}

  AnswerOutcome run() {
    try {
      const std::uint64_t length = logLength();
      if (length == 0) {
        answerReadingForwards();
      } else {
        answerReadingBackwards(length);
      }
      flush();
    } catch (const FindFailure& failure) {
      // What was found before the failure is reported all the same, as grep does: the matches
      // still waiting for a logon record that could not be read, without one.
      try {
        settleWaiting(std::nullopt);
        reportKeptInOrder();
        flush();
      } catch (const FindFailure&) {
      }
      return {AnswerOutcome::kTrouble, failure.message, {}};
    }
    return {found_ ? AnswerOutcome::kFound : AnswerOutcome::kNothingFound, {}, {}};
  }

private:
  std::uint64_t logLength() {
    std::uint64_t bytes = 0;
    int error = 0;
    if (!fileSystem_.length(log_.handle(), bytes, error)) {
      throw FindFailure{log_.failureOf(error)};
    }
    return bytes;
  }

  void answerReadingBackwards(std::uint64_t length) {
    length_ = length;
    const RecordNumber records = recordsIn(std::min(length, kLongestFile));
    numberWidth_ = digitsOf(records);
    LogBlocks blocks(fileSystem_, log_, length);
    for (RecordNumber last = records; last >= 1; last -= kBlockRecords)
      examineBlock(blocks.readEndingAt(last, 1), last);
    settleWaiting(std::nullopt);
  }

  // A file whose length reads 0 may hold bytes all the same (the system's generated files do):
  // it is read from its start to its end, each match kept with its logon record, and the
  // matches are reported, newest first, at the end.
  void answerReadingForwards() {
    LogBlocks blocks(fileSystem_, log_, kLongestFile);
    std::optional<KeptRecord> logon;
    for (RecordNumber next = 1;;) {
      const RecordBlock& block = blocks.readStartingAt(next);
      next = block.first + block.count();
      numberWidth_ = digitsOf(next - 1);
      for (RecordNumber number = block.first; number < next; ++number) {
        const std::string_view record = block.record(number);
        if (isLogonRecord(record)) logon = KeptRecord::of(number, record);
        if (matcher_.matches(record))
          keptInOrder_.push_back({KeptRecord::of(number, record), logon});
      }
      if (block.bytes.size() < RecordReader::kBlockBytes) break;
    }
    reportKeptInOrder();
  }

  // The matches kept by a reading forwards, newest first.
  void reportKeptInOrder() {
    // Reverse iterators rather than a reverse view: clang 14 cannot use libstdc++ 12's views.
    for (auto match = keptInOrder_.rbegin(); match != keptInOrder_.rend(); ++match) {
      found_ = true;
      report(match->match.reported(),
             match->logon ? std::optional(match->logon->reported()) : std::nullopt);
    }
    keptInOrder_.clear();
  }

  // Goes down the block from record `last`. Only the records from a match down to its logon
  // record are looked at one by one; between them, the next match is found by one scan.
  void examineBlock(const RecordBlock& block, RecordNumber last) {
    const std::string_view records = block.bytes;
    const auto indexOf = [&](RecordNumber number) {
      return static_cast<std::size_t>(number - block.first);
    };
    std::size_t nextMatch = matcher_.lastMatchingRecord(records, indexOf(last) + 1);
    for (RecordNumber number = last; number >= block.first; --number) {
      if (!anythingWaiting()) {
        if (nextMatch == RecordMatcher::kNoRecord) return;
        number = block.first + static_cast<RecordNumber>(nextMatch);
      }
      const std::string_view record = block.record(number);
      if (record.empty()) continue;
      if (nextMatch != RecordMatcher::kNoRecord && indexOf(number) == nextMatch) {
        matchFound(block, number, record);
        nextMatch = matcher_.lastMatchingRecord(records, nextMatch);
      }
      if (isLogonRecord(record)) settleSessionAt(number, record);
    }
  }

  bool anythingWaiting() const { return !waiting_.empty() || logonAhead_.has_value(); }

  // A match in `block`: reported at once when its session's logon record is known, else kept
  // until it is. When too many wait, the logon record is looked for below them first, so that
  // memory stays the same whatever the log.
  void matchFound(const RecordBlock& block, RecordNumber number, std::string_view record) {
    found_ = true;
    if (!logonAhead_ && waiting_.size() == kWaitingMatches) {
      logonAhead_ = logonBelow(block, number, record);
      settleWaiting(*logonAhead_ ? std::optional((*logonAhead_)->reported()) : std::nullopt);
    }
    if (logonAhead_) {
      const std::optional<KeptRecord>& logon = *logonAhead_;
      report({number, record}, logon ? std::optional(logon->reported()) : std::nullopt);
    } else {
      waiting_.push_back(KeptRecord::of(number, record));
    }
  }

  // The logon record of the session that record `number` of `block` lies in: the nearest logon
  // record at or below it, looked for in the block and then in the blocks below; none when the
  // log's start comes first.
  std::optional<KeptRecord> logonBelow(const RecordBlock& block, RecordNumber number,
                                       std::string_view record) {
    if (isLogonRecord(record)) return KeptRecord::of(number, record);
    for (RecordNumber below = number - 1; below >= block.first; --below) {
      if (isLogonRecord(block.record(below))) return KeptRecord::of(below, block.record(below));
    }
    if (!lookAhead_) lookAhead_.emplace(fileSystem_, log_, length_);
    for (RecordNumber last = block.first - 1; last >= 1; last -= kBlockRecords) {
      const RecordBlock& lower = lookAhead_->readEndingAt(last, 1);
      for (RecordNumber below = last; below >= lower.first; --below) {
        if (isLogonRecord(lower.record(below))) return KeptRecord::of(below, lower.record(below));
      }
    }
    return std::nullopt;
  }

  // The logon record `number`: the session above it ends here.
  void settleSessionAt(RecordNumber number, std::string_view record) {
    if (logonAhead_) {
      // Its matches were reported as they were met; the log must still hold the logon record
      // they were reported with.
      const std::optional<KeptRecord>& logon = *logonAhead_;
      if (!logon || logon->number != number || logon->reported().bytes != record) {
        throw FindFailure{log_.path() + ": File changed while it was read"};
      }
      logonAhead_.reset();
      return;
    }
    settleWaiting(ReportedRecord{number, record});
  }

  // Reports the matches waiting for `logon`, the logon record just met (none at the start of
  // the log, or where it could not be read).
  void settleWaiting(const std::optional<ReportedRecord>& logon) {
    for (const KeptRecord& match : waiting_)
      report(match.reported(), logon);
    waiting_.clear();
  }

  void report(const ReportedRecord& match, const std::optional<ReportedRecord>& logon) {
    if (request_.json) {
      appendJsonLine(out_, match, logon, forms_);
    } else {
      appendPeopleLines(out_, match, logon, numberWidth_, forms_);
    }
    if (request_.eager || out_.size() >= kOutputChunk) flush();
  }

  void flush() {
    if (out_.empty()) return;
    int error = 0;
    const bool written = sink_.write(out_, error);
    out_.clear();
    if (!written) throw FindFailure{std::string("write error: ") + std::strerror(error)};
  }

  FileSystem& fileSystem_;
  const NamedLog& log_;
  const FindRequest& request_;
  const ByteForms& forms_;
  TextSink& sink_;
  RecordMatcher matcher_;
  std::uint64_t length_ = 0;
  int numberWidth_ = 1;
  bool found_ = false;
  std::vector<KeptRecord> waiting_;
  // Set once too many matches waited: the logon record of their session, found below them
  // (none: the session has none), with which its further matches are reported at once.
  std::optional<std::optional<KeptRecord>> logonAhead_;
  std::optional<LogBlocks> lookAhead_;
  // A reading forwards: each match with its logon record, in the order of the log.
  struct KeptMatch {
    KeptRecord match;
    std::optional<KeptRecord> logon;
  };
  std::vector<KeptMatch> keptInOrder_;
  std::string out_;
};

}  // namespace

AnswerOutcome findInLog(FileSystem& fileSystem, const NamedLog& log, const FindRequest& request,
                        const ByteForms& forms, TextSink& sink) {
  AnswerOutcome outcome = Finder(fileSystem, log, request, forms, sink).run();
  if (request.text.size() > kRecordLength) {
    outcome.notices.push_back("the text to find is " + std::to_string(request.text.size()) +
                              " bytes, longer than a record (64 bytes): it matches nothing");
  }
  return outcome;
}

}  // namespace qm
