#include "app/SessionWalk.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "app/AnswerOutcome.h"
#include "app/Logon.h"

namespace qm {
namespace {

constexpr RecordNumber kBlockRecords = RecordReader::kBlockRecords;

// The matches that wait in memory for their session's logon record, at most: past them, the
// logon record is looked for ahead, so that memory stays the same whatever the log.
constexpr std::size_t kWaitingMatches = 1024;

// A session's records read again from the log, forwards, each block checked as LogBlocks checks
// it; its first record must still be the logon record the walk met.
class FileSessionRecords : public SessionRecords {
public:
  FileSessionRecords(RecordReader& reader, const NamedLog& log, std::uint64_t length,
                     const RecordMatcher* matcher)
      : blocks_(reader, log, length), matcher_(matcher) {}

  void expectFirst(std::optional<ReportedRecord> logon) { expected_ = logon; }

  void forEach(RecordNumber first, RecordNumber last, const Each& each) override {
    for (RecordNumber from = first; from <= last;) {
      const RecordBlock& block = blocks_.readStartingAt(from, last);
      const RecordNumber end = std::min(last, block.first + block.count() - 1);
      for (RecordNumber number = from; number <= end; ++number) {
        const std::string_view record = block.record(number);
        if (expected_ && number == expected_->number && record != expected_->bytes) {
          blocks_.changed();
        }
        each({number, record}, matcher_ != nullptr && matcher_->matches(record));
      }
      if (end < from) blocks_.changed();  // nothing read: the block check says why first
      from = end + 1;
    }
  }

private:
  LogBlocks blocks_;
  const RecordMatcher* matcher_;
  std::optional<ReportedRecord> expected_;
};

// A session's records from the block the walk holds, where all of them are in it, with the
// indices in the block of those that hold the text, highest first, as the walk found them.
class BlockSessionRecords : public SessionRecords {
public:
  BlockSessionRecords(const RecordBlock& block, const std::vector<std::size_t>& matches)
      : block_(block), matches_(matches) {}

  void forEach(RecordNumber first, RecordNumber last, const Each& each) override {
    auto match = matches_.rbegin();
    for (RecordNumber number = first; number <= last; ++number) {
      const auto index = static_cast<std::size_t>(number - block_.first);
      while (match != matches_.rend() && *match < index)
        ++match;
      each({number, block_.record(number)}, match != matches_.rend() && *match == index);
    }
  }

private:
  const RecordBlock& block_;
  const std::vector<std::size_t>& matches_;
};

class BackwardWalk {
public:
  BackwardWalk(LogReaders& readers, const NamedLog& log, std::uint64_t length, const WalkPlan& plan,
               SessionVisitor& visitor)
      : readers_(readers),
        log_(log),
        length_(length),
        plan_(plan),
        visitor_(visitor),
        records_(recordsIn(std::min(length, kLongestFile))),
        top_(records_) {}

  WalkSummary run() {
    LogBlocks blocks(readers_.walk(), log_, length_);
    try {
      for (RecordNumber last = records_; last >= 1; last -= kBlockRecords) {
        const RecordBlock& block = blocks.readEndingAt(last);
        if (plan_.answer == WalkPlan::Answer::matches) {
          examineForMatches(block, last);
        } else if (plan_.matcher == nullptr && plan_.choice->callerText() != nullptr) {
          examineCallersSessions(block, last);
        } else {
          examineSessions(block, last);
        }
      }
      reachTheStart();
    } catch (const AnswerFailure&) {
      block_ = nullptr;
      // The matches found whose logon record could not be read: told without one, where the
      // session needs none to be chosen.
      if (plan_.choice->takesEvery()) tellWaiting(SessionChoice::Verdict::chosen, std::nullopt);
      throw;
    }
    block_ = nullptr;  // it lies in `blocks`
    return summary_;
  }

private:
  struct LogonAhead {
    std::optional<KeptRecord> logon;
    SessionChoice::Verdict verdict;
  };

  SessionChoice::Verdict judged(std::optional<std::string_view> logon) {
    const SessionChoice::Verdict verdict = plan_.choice->judge(logon);
    if (verdict == SessionChoice::Verdict::undated) ++summary_.undated;
    return verdict;
  }

  // ---- the matches: from match to match, and from a match down to its logon record ----------

  // Goes down the block from record `last`. Only the records from a match down to its logon
  // record are looked at one by one; between them, the next match is found by one scan.
  void examineForMatches(const RecordBlock& block, RecordNumber last) {
    const std::string_view records = block.bytes;
    const auto indexOf = [&](RecordNumber number) {
      return static_cast<std::size_t>(number - block.first);
    };
    const RecordMatcher& matcher = *plan_.matcher;
    std::size_t nextMatch = matcher.lastMatchingRecord(records, indexOf(last) + 1);
    for (RecordNumber number = last; number >= block.first; --number) {
      if (waiting_.empty() && !ahead_) {
        if (nextMatch == RecordMatcher::kNoRecord) return;
        number = block.first + static_cast<RecordNumber>(nextMatch);
      }
      const std::string_view record = block.record(number);
      if (record.empty()) continue;
      if (nextMatch != RecordMatcher::kNoRecord && indexOf(number) == nextMatch) {
        matchFound(block, number, record);
        nextMatch = matcher.lastMatchingRecord(records, nextMatch);
      }
      if (isLogonRecord(record)) sessionBeginsAt(number, record);
    }
  }

  // A match: told at once when its session's logon record is known, else kept until it is.
  void matchFound(const RecordBlock& block, RecordNumber number, std::string_view record) {
    if (!ahead_ && waiting_.size() == kWaitingMatches) {
      const std::optional<KeptRecord> logon = logonBelow(block, number, record);
      const SessionChoice::Verdict verdict = judged(bytesOf(logon));
      ahead_ = LogonAhead{logon, verdict};
      tellWaiting(verdict, reportedOf(ahead_->logon));
    }
    if (ahead_) {
      if (ahead_->verdict == SessionChoice::Verdict::chosen) {
        visitor_.match({number, record}, reportedOf(ahead_->logon));
      }
    } else {
      waiting_.push_back(KeptRecord::of(number, record));
    }
  }

  // The logon record of the session that record `number` of `block` lies in, looked for in the
  // block and then in the blocks below.
  std::optional<KeptRecord> logonBelow(const RecordBlock& block, RecordNumber number,
                                       std::string_view record) {
    if (isLogonRecord(record)) return KeptRecord::of(number, record);
    for (RecordNumber below = number - 1; below >= block.first; --below) {
      if (isLogonRecord(block.record(below))) return KeptRecord::of(below, block.record(below));
    }
    LogBlocks ahead(readers_.ahead(), log_, length_);
    return logonAtOrBelow(ahead, block.first - 1);
  }

  // The logon record `number`: the session above it, with the matches waiting, ends here.
  void sessionBeginsAt(RecordNumber number, std::string_view record) {
    if (ahead_) {
      // Its matches were told as they were met: the log must still hold the logon record that
      // was looked ahead for.
      const std::optional<KeptRecord>& logon = ahead_->logon;
      if (!logon || logon->number != number || logon->reported().bytes != record) {
        LogBlocks(readers_.walk(), log_, length_).changed();
      }
      ahead_.reset();
      return;
    }
    if (waiting_.empty()) return;
    tellWaiting(judged(record), ReportedRecord{number, record});
  }

  void tellWaiting(SessionChoice::Verdict verdict, const std::optional<ReportedRecord>& logon) {
    if (verdict == SessionChoice::Verdict::chosen) {
      for (const KeptRecord& match : waiting_)
        visitor_.match(match.reported(), logon);
    }
    waiting_.clear();
  }

  // ---- the sessions: every logon record, and the matches between them -----------------------

  // Goes down the block from record `last` (the block's last), from one logon record to the
  // next, found 64 records at a time; the matches between them are counted.
  void examineSessions(const RecordBlock& block, RecordNumber last) {
    block_ = &block;
    // Those of the block before belong to a session that goes on in it, read again if told.
    sessionMatchIndices_.clear();
    const std::string_view records = block.wholeRecords();
    const RecordMatcher* matcher = plan_.matcher;
    std::size_t nextMatch = matcher ? matcher->lastMatchingRecord(records, records.size() / 64)
                                    : RecordMatcher::kNoRecord;
    const auto countMatchesFrom = [&](std::size_t index) {
      while (nextMatch != RecordMatcher::kNoRecord && nextMatch >= index) {
        ++sessionMatches_;
        sessionMatchIndices_.push_back(nextMatch);
        nextMatch = matcher->lastMatchingRecord(records, nextMatch);
      }
    };
    // With a caller's text, the records that hold it are found by scans of the block too, and
    // a logon record is among them or its session is left out.
    const RecordMatcher* caller = plan_.choice->callerText();
    std::size_t nextCaller = caller ? caller->lastMatchingRecord(records, records.size() / 64)
                                    : RecordMatcher::kNoRecord;
    const auto holdsTheCaller = [&](std::size_t index) {
      while (nextCaller != RecordMatcher::kNoRecord && nextCaller > index)
        nextCaller = caller->lastMatchingRecord(records, nextCaller);
      return nextCaller == index;
    };
    const auto count = static_cast<std::size_t>(last - block.first + 1);
    const auto isLogonAt = [&](std::size_t index) {
      return beginsALogonRecord(records[index * kRecordLength]);
    };
    if (matcher != nullptr && nextMatch == RecordMatcher::kNoRecord) {
      // No match in the block: of its sessions only the one that began above can be told, and
      // only the lowest logon record matters to the sessions below.
      std::size_t highest = count;
      while (highest > 0 && !isLogonAt(highest - 1))
        --highest;
      if (highest == 0) return;  // the session from above goes on below
      const RecordNumber number = block.first + static_cast<RecordNumber>(highest - 1);
      sessionEnds(number, block.record(number), caller == nullptr || holdsTheCaller(highest - 1));
      std::size_t lowest = 0;
      while (!isLogonAt(lowest))
        ++lowest;
      top_ = block.first + static_cast<RecordNumber>(lowest) - 1;
      return;
    }
    for (std::size_t end = count; end > 0;) {
      const std::size_t start = end > 64 ? end - 64 : 0;
      for (std::uint64_t logons =
               logonRecordsAmong(records.data() + start * kRecordLength, end - start);
           logons != 0;) {
        const std::size_t highest = 63 - static_cast<std::size_t>(std::countl_zero(logons));
        logons &= ~(std::uint64_t{1} << highest);
        const std::size_t index = start + highest;
        countMatchesFrom(index);
        const RecordNumber number = block.first + static_cast<RecordNumber>(index);
        sessionEnds(number, block.record(number), caller == nullptr || holdsTheCaller(index));
      }
      end = start;
    }
    // The matches below the block's lowest logon record are the next block's session's.
    countMatchesFrom(0);
  }

  // The sessions of a caller's text alone: only the logon records that hold it, found by scans
  // of the block, are looked at; a session's end is the next logon record above it, in the
  // block or, past its top, the lowest one of the block above.
  void examineCallersSessions(const RecordBlock& block, RecordNumber last) {
    block_ = &block;
    const std::string_view records = block.wholeRecords();
    const RecordMatcher& caller = *plan_.choice->callerText();
    const auto count = static_cast<std::size_t>(last - block.first + 1);
    for (std::size_t match = caller.lastMatchingRecord(records, count);
         match != RecordMatcher::kNoRecord; match = caller.lastMatchingRecord(records, match)) {
      if (!beginsALogonRecord(records[match * kRecordLength])) continue;
      const RecordNumber first = block.first + static_cast<RecordNumber>(match);
      top_ = logonAbove(records, match, count, block.first) - 1;
      judgeAndTell(first, top_, block.record(first));
    }
    // The lowest logon record of the block, for the sessions of the block below.
    for (std::size_t index = 0; index < count; ++index) {
      if (beginsALogonRecord(records[index * kRecordLength])) {
        logonAbove_ = block.first + static_cast<RecordNumber>(index);
        break;
      }
    }
    top_ = 0;  // the records before the first logon record are nobody's session here
  }

  // The number of the nearest logon record above record `index` of the block's `count`, or the
  // lowest of the blocks above.
  RecordNumber logonAbove(std::string_view records, std::size_t index, std::size_t count,
                          RecordNumber blockFirst) const {
    for (std::size_t above = index + 1; above < count; ++above) {
      if (beginsALogonRecord(records[above * kRecordLength])) {
        return blockFirst + static_cast<RecordNumber>(above);
      }
    }
    return logonAbove_;
  }

  // The session from record `first` to top_, its logon record `logon` (none at the start),
  // walked whole; whether the logon record holds the caller's text, where one is asked.
  void sessionEnds(RecordNumber first, std::optional<std::string_view> logon, bool holdsTheCaller) {
    const RecordNumber last = top_;
    const std::int64_t matches = sessionMatches_;
    top_ = first - 1;
    sessionMatches_ = 0;
    if ((plan_.matcher == nullptr || matches > 0) && holdsTheCaller)
      judgeAndTell(first, last, logon);
    sessionMatchIndices_.clear();
  }

  // A session whose logon record holds the caller's text, where one is asked: judged by its
  // date, and told if chosen.
  void judgeAndTell(RecordNumber first, RecordNumber last, std::optional<std::string_view> logon) {
    const SessionChoice::Verdict verdict = plan_.choice->judgeHoldingTheCaller(logon);
    if (verdict == SessionChoice::Verdict::chosen) return tell(first, last, logon);
    if (verdict == SessionChoice::Verdict::undated) ++summary_.undated;
  }

  // A chosen session, out of the walk's loop.
  void tell(RecordNumber first, RecordNumber last, std::optional<std::string_view> logon) {
    const MatchIndicesClearer clearAfter{sessionMatchIndices_};
    std::optional<ReportedRecord> logonRecord;
    if (logon) logonRecord = ReportedRecord{first, *logon};
    // Most sessions lie in the block being walked; one that goes on into the block above is
    // read again.
    if (block_ != nullptr && first >= block_->first && last < block_->first + block_->count()) {
      BlockSessionRecords records(*block_, sessionMatchIndices_);
      visitor_.session(first, last, logonRecord, records);
      return;
    }
    if (!sessionRecords_) sessionRecords_.emplace(readers_.session(), log_, length_, plan_.matcher);
    sessionRecords_->expectFirst(logonRecord);
    visitor_.session(first, last, logonRecord, *sessionRecords_);
  }

  void reachTheStart() {
    if (plan_.answer == WalkPlan::Answer::matches) {
      if (ahead_) {
        if (ahead_->logon) LogBlocks(readers_.walk(), log_, length_).changed();
        ahead_.reset();
      }
      if (!waiting_.empty()) tellWaiting(judged(std::nullopt), std::nullopt);
    } else if (top_ >= 1) {
      // The records before the first logon record hold no caller's text that counts.
      sessionEnds(1, std::nullopt, plan_.choice->callerText() == nullptr);
    }
  }

  LogReaders& readers_;
  const NamedLog& log_;
  std::uint64_t length_;
  const WalkPlan& plan_;
  SessionVisitor& visitor_;
  RecordNumber records_;
  WalkSummary summary_;

  std::vector<KeptRecord> waiting_;
  // Once too many matches waited: the logon record of their session, found below them, and its
  // verdict, with which the session's further matches are told at once.
  std::optional<LogonAhead> ahead_;

  // The last record of the session being walked, and the matches in it so far.
  RecordNumber top_;
  // Where the walk looks only at a caller's logon records: the lowest logon record of the
  // blocks walked (past the last record: none).
  RecordNumber logonAbove_ = records_ + 1;
  std::int64_t sessionMatches_ = 0;
  // The indices in the block of the session's matches, highest first.
  std::vector<std::size_t> sessionMatchIndices_;
  struct MatchIndicesClearer {
    explicit MatchIndicesClearer(std::vector<std::size_t>& cleared) : indices(cleared) {}
    std::vector<std::size_t>& indices;
    MatchIndicesClearer(const MatchIndicesClearer&) = delete;
    MatchIndicesClearer& operator=(const MatchIndicesClearer&) = delete;
    ~MatchIndicesClearer() { indices.clear(); }
  };
  const RecordBlock* block_ = nullptr;  // the block being walked
  std::optional<FileSessionRecords> sessionRecords_;
};

}  // namespace

// ---- LogBlocks ----------------------------------------------------------------------------------

LogBlocks::LogBlocks(RecordReader& reader, const NamedLog& log, std::uint64_t length)
    : reader_(reader), log_(log), length_(length) {
  if (!reader_.hasBuffer()) throw AnswerFailure{std::strerror(ENOMEM)};
}

const RecordBlock& LogBlocks::readEndingAt(RecordNumber last, RecordNumber lowest) {
  return checked(reader_.readEndingAt(log_.handle(), last, lowest, length_), last);
}

const RecordBlock& LogBlocks::readStartingAt(RecordNumber first, RecordNumber last) {
  return checked(reader_.read(log_.handle(), first, last, length_), last);
}

void LogBlocks::changed() const {
  throw AnswerFailure{log_.path() + ": File changed while it was read"};
}

const RecordBlock& LogBlocks::checked(const RecordBlock& block, RecordNumber last) {
  block_ = block;
  if (block_.failed()) throw AnswerFailure{log_.failureOf(block_.error)};
  const RecordNumber end = std::min(last, block_.first + RecordReader::kBlockRecords - 1);
  const std::uint64_t expected =
      std::min(length_, offsetOfRecord(end + 1)) - std::min(length_, offsetOfRecord(block_.first));
  if (block_.bytes.size() < expected) {
    throw AnswerFailure{log_.path() + ": File shrank while it was read"};
  }
  return block_;
}

// ---- the walks ----------------------------------------------------------------------------------

WalkSummary walkBackwards(LogReaders& readers, const NamedLog& log, std::uint64_t length,
                          const WalkPlan& plan, SessionVisitor& visitor) {
  return BackwardWalk(readers, log, length, plan, visitor).run();
}

WalkSummary StreamWalk::read(LogReaders& readers, const NamedLog& log) {
  RecordReader& reader = readers.walk();
  if (!reader.hasBuffer()) throw AnswerFailure{std::strerror(ENOMEM)};
  startSession(1, std::nullopt);
  for (RecordNumber next = 1;;) {
    const RecordBlock block = reader.readNext(log.handle(), next);
    if (block.failed()) throw AnswerFailure{log.failureOf(block.error)};
    summary_.bytes += block.bytes.size();
    next = block.first + block.count();
    takeBlock(block);
    summary_.records = next - 1;
    if (block.bytes.size() < RecordReader::kBlockBytes) break;
  }
  endSession(summary_.records);
  return summary_;
}

// The block in the order of the log: its logon records found 64 at a time, its matches by scans
// of the block, the records between two logon records taken as a part of one session.
void StreamWalk::takeBlock(const RecordBlock& block) {
  const std::string_view records = block.wholeRecords();
  const auto count = static_cast<std::size_t>(block.count());
  nextMatch_ = plan_.matcher != nullptr ? plan_.matcher->firstMatchingRecord(records, 0)
                                        : RecordMatcher::kNoRecord;
  std::size_t from = 0;
  for (std::size_t start = 0; start < count; start += 64) {
    for (std::uint64_t logons = logonRecordsAmong(records.data() + start * kRecordLength,
                                                  std::min<std::size_t>(64, count - start));
         logons != 0; logons &= logons - 1) {
      const std::size_t index = start + static_cast<std::size_t>(std::countr_zero(logons));
      takePart(block, from, index);
      const RecordNumber number = block.first + static_cast<RecordNumber>(index);
      endSession(number - 1);
      startSession(number, block.record(number));
      from = index;
    }
  }
  takePart(block, from, count);
}

// Records from..to (not included) of `block`, all of the session being read.
void StreamWalk::takePart(const RecordBlock& block, std::size_t from, std::size_t to) {
  if (from >= to) return;
  const std::string_view records = block.wholeRecords();
  const auto numberOf = [&](std::size_t index) {
    return block.first + static_cast<RecordNumber>(index);
  };
  const auto nextMatch = [&] {
    nextMatch_ = plan_.matcher->firstMatchingRecord(records, nextMatch_ + 1);
  };
  if (plan_.answer == WalkPlan::Answer::matches) {
    for (; nextMatch_ < to; nextMatch()) {
      if (verdict() != SessionChoice::Verdict::chosen) continue;
      const RecordNumber number = numberOf(nextMatch_);
      const std::string_view record = block.record(number);
      if (!plan_.inOrder) {
        visitor_.match({number, record}, logonRecord());
      } else {
        matches_.push_back({KeptRecord::of(number, record), currentLogon()});
      }
    }
    return;
  }
  // A session's verdict is known from its logon record on; with a text to find, a chosen
  // session's records are held until it ends, when it is known whether it held a match.
  const bool held = plan_.inOrder && judgement() == SessionChoice::Verdict::chosen;
  const std::size_t firstHeld = current_.records.size();
  if (held) {
    for (std::size_t index = from; index < to; ++index)
      current_.records.push_back({KeptRecord::of(numberOf(index), block.record(numberOf(index)))});
  }
  if (plan_.matcher == nullptr) return;
  for (; nextMatch_ < to; nextMatch()) {
    ++sessionMatches_;
    if (held) current_.records[firstHeld + (nextMatch_ - from)].holdsTheText = true;
  }
}

void StreamWalk::startSession(RecordNumber number, std::optional<std::string_view> logon) {
  logon_.reset();
  if (logon) logon_ = KeptRecord::of(number, *logon);
  logonIndex_.reset();
  verdict_.reset();
  undatedCounted_ = false;
  sessionMatches_ = 0;
  current_ = HeldSession{};
  current_.first = number;
}

void StreamWalk::endSession(RecordNumber last) {
  if (plan_.answer != WalkPlan::Answer::sessions || last < current_.first) return;
  if (plan_.matcher != nullptr && sessionMatches_ == 0) return;
  if (verdict() != SessionChoice::Verdict::chosen) return;
  current_.last = last;
  if (!plan_.inOrder) {
    // Told at once: nothing of it is kept.
    HeldRecords records(current_.records);
    visitor_.session(current_.first, last, logonRecord(), records);
  } else {
    current_.logon = currentLogon();
    sessions_.push_back(std::move(current_));
  }
  current_ = HeldSession{};
}

SessionChoice::Verdict StreamWalk::judgement() {
  if (!verdict_) verdict_ = plan_.choice->judge(bytesOf(logon_));
  return *verdict_;
}

SessionChoice::Verdict StreamWalk::verdict() {
  const SessionChoice::Verdict verdict = judgement();
  if (verdict == SessionChoice::Verdict::undated && !undatedCounted_) {
    ++summary_.undated;
    undatedCounted_ = true;
  }
  return verdict;
}

std::optional<ReportedRecord> StreamWalk::logonRecord() const {
  return reportedOf(logon_);
}

std::size_t StreamWalk::currentLogon() {
  if (!logonIndex_) {
    logonIndex_ = logons_.size();
    logons_.push_back(logon_);
  }
  return *logonIndex_;
}

std::optional<ReportedRecord> StreamWalk::logonOf(std::size_t index) const {
  return reportedOf(logons_[index]);
}

void StreamWalk::tellSession(const HeldSession& session) {
  HeldRecords records(session.records);
  visitor_.session(session.first, session.last, logonOf(session.logon), records);
}

void StreamWalk::tell() {
  // Reverse iterators rather than a reverse view: clang 14 cannot use libstdc++ 12's views.
  std::for_each(matches_.rbegin(), matches_.rend(), [this](const HeldMatch& match) {
    visitor_.match(match.match.reported(), logonOf(match.logon));
  });
  std::for_each(sessions_.rbegin(), sessions_.rend(),
                [this](const HeldSession& session) { tellSession(session); });
  matches_.clear();
  sessions_.clear();
}

std::optional<KeptRecord> logonAtOrBelow(LogBlocks& blocks, RecordNumber number) {
  for (RecordNumber last = number; last >= 1; last -= kBlockRecords) {
    const RecordBlock& block = blocks.readEndingAt(last);
    for (RecordNumber below = last; below >= block.first; --below) {
      const std::string_view record = block.record(below);
      if (isLogonRecord(record)) return KeptRecord::of(below, record);
    }
  }
  return std::nullopt;
}

}  // namespace qm
