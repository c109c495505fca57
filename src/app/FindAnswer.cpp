#include "app/FindAnswer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "app/CallersFile.h"
#include "app/RecordMatcher.h"

namespace qm {
namespace {

constexpr RecordNumber kBlockRecords = CallersFile::kBlockRecords;
constexpr std::size_t kBlockBytes = static_cast<std::size_t>(kBlockRecords) * kRecordLength;
// The report goes out in pieces of about this size.
constexpr std::size_t kOutputChunk = std::size_t{64} * 1024;

// A failure that ends the search: what AnswerOutcome::error says.
struct FindFailure {
  std::string message;
};

bool looksLikeLogon(std::string_view record) {
  return record.front() != ' ' && record.front() != '\0';
}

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

// The records of one block read from the log: records first() to last(), each 64 bytes but
// a partial last record of the file; fewer when the file shrank meanwhile.
class BlockReader {
public:
  BlockReader(FileSystem& fileSystem, const NamedLog& log, std::uint64_t logLength)
      : fileSystem_(fileSystem),
        log_(log),
        logLength_(logLength),
        block_(allocateReadBuffer(fileSystem, kBlockBytes)) {
    if (block_.start == nullptr) throw FindFailure{std::strerror(ENOMEM)};
  }

  void read(RecordNumber first, RecordNumber last) {
    first_ = first;
    const std::uint64_t offset = static_cast<std::uint64_t>(first - 1) * kRecordLength;
    const std::uint64_t left = logLength_ > offset ? logLength_ - offset : 0;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(last - first + 1) * kRecordLength, left));
    int error = 0;
    const std::int64_t got = fileSystem_.readAt(log_.handle(), offset, block_.start, count, error);
    if (got < 0) throw FindFailure{log_.path() + ": " + std::strerror(error)};
    length_ = std::min(static_cast<std::size_t>(got), count);
  }

  // The records read, from first() on.
  std::string_view records() const {
    return {reinterpret_cast<const char*>(block_.start), length_};
  }
  RecordNumber first() const { return first_; }

  // Record `number` of the block; empty when the file ended before it.
  std::string_view record(RecordNumber number) const {
    const std::size_t start = static_cast<std::size_t>(number - first_) * kRecordLength;
    if (start >= length_) return {};
    return {reinterpret_cast<const char*>(block_.start) + start,
            std::min(kRecordLength, length_ - start)};
  }

private:
  FileSystem& fileSystem_;
  const NamedLog& log_;
  std::uint64_t logLength_;
  ReadBuffer block_;
  RecordNumber first_ = 1;
  std::size_t length_ = 0;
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
      BlockReader reader(fileSystem_, log_, length);
      for (RecordNumber last = records; last >= 1; last -= kBlockRecords) {
        const RecordNumber first = std::max<RecordNumber>(1, last - kBlockRecords + 1);
        reader.read(first, last);
        examineBlock(reader, last);
      }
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
      throw FindFailure{log_.path() + ": " + std::strerror(error)};
    }
    return bytes;
  }

  // Goes down the block from record `last`. Only the records from a match down to its logon
  // record are looked at one by one; between them, the next match is found by one scan.
  void examineBlock(const BlockReader& block, RecordNumber last) {
    const std::string_view records = block.records();
    const auto indexOf = [&](RecordNumber number) {
      return static_cast<std::size_t>(number - block.first());
    };
    std::size_t nextMatch = matcher_.lastMatchingRecord(records, indexOf(last) + 1);
    for (RecordNumber number = last; number >= block.first(); --number) {
      if (!anythingWaiting()) {
        if (nextMatch == RecordMatcher::kNoRecord) return;
        number = block.first() + static_cast<RecordNumber>(nextMatch);
      }
      const std::string_view record = block.record(number);
      if (record.empty()) continue;
      if (nextMatch != RecordMatcher::kNoRecord && indexOf(number) == nextMatch) {
        keepWaiting(number, record);
        nextMatch = matcher_.lastMatchingRecord(records, nextMatch);
      }
      if (looksLikeLogon(record)) settleWaiting(ReportedRecord{number, record});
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
      const RecordNumber first = std::max<RecordNumber>(bottom, last - kBlockRecords + 1);
      rereader_->read(first, last);
      for (RecordNumber number = last; number >= first; --number) {
        const std::string_view record = rereader_->record(number);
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
  std::optional<BlockReader> rereader_;
  std::string out_;
};

}  // namespace

AnswerOutcome findInLog(FileSystem& fileSystem, const NamedLog& log, const FindRequest& request,
                        const ByteForms& forms, TextSink& sink) {
  return Finder(fileSystem, log, request, forms, sink).run();
}

}  // namespace qm
