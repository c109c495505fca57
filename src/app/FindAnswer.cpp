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
// a failed read ending the answer with "PATH: REASON".
class LogBlocks {
public:
  LogBlocks(FileSystem& fileSystem, const NamedLog& log, std::uint64_t logLength)
      : reader_(fileSystem), log_(log), logLength_(logLength) {
    if (!reader_.hasBuffer()) throw FindFailure{std::strerror(ENOMEM)};
  }

  // Records `last` down to `lowest`, at most a block of them, the lowest first in the block.
  const RecordBlock& readEndingAt(RecordNumber last, RecordNumber lowest) {
    block_ = reader_.readEndingAt(log_.handle(), last, lowest, logLength_);
    if (block_.failed()) throw FindFailure{log_.failureOf(block_.error)};
    return block_;
  }

private:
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
      const RecordNumber records = recordsIn(std::min(length, kLongestFile));
      numberWidth_ = digitsOf(records);
      LogBlocks blocks(fileSystem_, log_, length);
      for (RecordNumber last = records; last >= 1; last -= kBlockRecords)
        examineBlock(blocks.readEndingAt(last, 1), last);
      settleWaiting(std::nullopt);
      flush();
    } catch (const FindFailure& failure) {
      // What was found before the failure is reported all the same, as grep does.
      try {
        flush();
      } catch (const FindFailure&) {
      }
      return {AnswerOutcome::kTrouble, failure.message};
    }
    return {found_ ? AnswerOutcome::kFound : AnswerOutcome::kNothingFound, {}};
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
        keepWaiting(number, record);
        nextMatch = matcher_.lastMatchingRecord(records, nextMatch);
      }
      if (isLogonRecord(record)) settleWaiting(ReportedRecord{number, record});
    }
  }

  bool anythingWaiting() const { return !waiting_.empty() || rereadFrom_ != 0; }

  void keepWaiting(RecordNumber number, std::string_view record) {
    found_ = true;
    if (rereadFrom_ != 0) return;
    if (waiting_.size() == kWaitingMatches) {
      rereadFrom_ = waiting_.front().number;
      waiting_.clear();
      return;
    }
    waiting_.push_back(KeptRecord::of(number, record));
  }

  // Reports the matches waiting for `logon`, the logon record just met (none at the start of
  // the log).
  void settleWaiting(const std::optional<ReportedRecord>& logon) {
    if (rereadFrom_ != 0) {
      reportAgain(rereadFrom_, logon ? logon->number : 1, logon);
      rereadFrom_ = 0;
      return;
    }
    for (const KeptRecord& match : waiting_)
      report(match.reported(), logon);
    waiting_.clear();
  }

  // Reads records `top` down to `bottom` once more and reports their matches with `logon`.
  void reportAgain(RecordNumber top, RecordNumber bottom,
                   const std::optional<ReportedRecord>& logon) {
    // The logon record lies in the block being examined, which this reading must not replace.
    const std::optional<KeptRecord> keptLogon =
        logon ? std::optional(KeptRecord::of(logon->number, logon->bytes)) : std::nullopt;
    std::optional<ReportedRecord> logonRecord;
    if (keptLogon) logonRecord = keptLogon->reported();
    if (!rereader_) rereader_.emplace(fileSystem_, log_, logLength());
    for (RecordNumber last = top; last >= bottom; last -= kBlockRecords) {
      const RecordBlock& block = rereader_->readEndingAt(last, bottom);
      for (RecordNumber number = last; number >= block.first; --number) {
        const std::string_view record = block.record(number);
        if (!record.empty() && matcher_.matches(record)) report({number, record}, logonRecord);
      }
    }
  }

  void report(const ReportedRecord& match, const std::optional<ReportedRecord>& logon) {
    if (request_.json) {
      appendJsonLine(out_, match, logon, forms_);
    } else {
      appendPeopleLines(out_, match, logon, numberWidth_, forms_);
    }
    if (out_.size() >= kOutputChunk) flush();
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
  int numberWidth_ = 1;
  bool found_ = false;
  std::vector<KeptRecord> waiting_;
  // Not 0: the matches from this record down wait, too many to keep, and are read again.
  RecordNumber rereadFrom_ = 0;
  std::optional<LogBlocks> rereader_;
  std::string out_;
};

}  // namespace

AnswerOutcome findInLog(FileSystem& fileSystem, const NamedLog& log, const FindRequest& request,
                        const ByteForms& forms, TextSink& sink) {
  return Finder(fileSystem, log, request, forms, sink).run();
}

}  // namespace qm
