#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/AnswerReport.h"
#include "app/KeptRecord.h"
#include "app/NamedLog.h"
#include "app/RecordMatcher.h"
#include "app/RecordReader.h"
#include "app/SessionChoice.h"

namespace qm {

// The walks over a log's sessions that every answer of the command line shares: a session is a
// logon record (isLogonRecord) and the records after it up to the next one, the records before a
// log's first logon record a session without one. A walk finds the sessions a SessionChoice
// takes and, with a text to find, the matches in them, and tells an answer of them newest
// first (a SessionVisitor): the matches one by one with their session's logon record, or each
// session whole. Failures throw AnswerFailure.

// The records of a session as an answer writes them, in the order of the log, each with whether
// it holds the text to find (false where there is none): the walk has found that already.
class SessionRecords {
public:
  using Each = std::function<void(const ReportedRecord& record, bool holdsTheText)>;

  virtual ~SessionRecords() = default;
  virtual void forEach(RecordNumber first, RecordNumber last, const Each& each) = 0;
};

// A record held for a session to be told later, and whether it holds the text to find.
struct HeldRecord {
  KeptRecord record;
  bool holdsTheText = false;
};

// A session's records as they were held (by a stream walk, a follow), in the order of the log.
class HeldRecords : public SessionRecords {
public:
  explicit HeldRecords(const std::vector<HeldRecord>& records) : records_(records) {}

  void forEach(RecordNumber first, RecordNumber last, const Each& each) override {
    for (const HeldRecord& held : records_) {
      const RecordNumber number = held.record.number;
      if (number >= first && number <= last) each(held.record.reported(), held.holdsTheText);
    }
  }

private:
  const std::vector<HeldRecord>& records_;
};

// An answer, as a walk tells it what it found.
class SessionVisitor {
public:
  virtual ~SessionVisitor() = default;
  // A match in a chosen session, and that session's logon record (none: the records before
  // the first logon record, or one that could not be read).
  virtual void match(const ReportedRecord& match, const std::optional<ReportedRecord>& logon) = 0;
  // Records first..last of a chosen session (all of it; in a follow, the ones just written), its
  // logon record `logon`, read through `records`.
  virtual void session(RecordNumber first, RecordNumber last,
                       const std::optional<ReportedRecord>& logon, SessionRecords& records) = 0;
};

// What a walk looks for and tells.
struct WalkPlan {
  enum class Answer {
    matches,   // each match of the chosen sessions
    sessions,  // each chosen session; with a text to find, only those that hold a match
  };
  Answer answer = Answer::matches;
  const RecordMatcher* matcher = nullptr;  // the text to find; none: no matches are looked for
  const SessionChoice* choice = nullptr;
  // False where the order does not matter (a count): what is found is told at once.
  bool inOrder = true;
};

struct WalkSummary {
  // The sessions left out for want of a date alone.
  std::int64_t undated = 0;
  // For a stream: how many records and bytes it held.
  RecordNumber records = 0;
  std::uint64_t bytes = 0;
};

// The reading buffers of the walks (256 KiB each), made once for every log of a run, each the
// first time it is wanted.
class LogReaders {
public:
  explicit LogReaders(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

  FileSystem& fileSystem() { return fileSystem_; }
  // The walk's own; one to look ahead for a logon record; one to read a session again.
  RecordReader& walk() { return made(walk_); }
  RecordReader& ahead() { return made(ahead_); }
  RecordReader& session() { return made(session_); }

private:
  RecordReader& made(std::optional<RecordReader>& reader) {
    if (!reader) reader.emplace(fileSystem_);
    return *reader;
  }

  FileSystem& fileSystem_;
  std::optional<RecordReader> walk_;
  std::optional<RecordReader> ahead_;
  std::optional<RecordReader> session_;
};

// A log's record blocks read up to the length it had when the answer began: a failed read is
// "PATH: REASON", and so is a block shorter than that length says, "File shrank while it was
// read" (a rotation), rather than passing for records that were never there.
class LogBlocks {
public:
  LogBlocks(RecordReader& reader, const NamedLog& log, std::uint64_t length);

  // Records `last` down to `lowest`, at most a block of them, the lowest first in the block.
  const RecordBlock& readEndingAt(RecordNumber last, RecordNumber lowest = 1);
  // Records `first` up to `last`, at most a block of them.
  const RecordBlock& readStartingAt(RecordNumber first, RecordNumber last);
  // "PATH: File changed while it was read".
  [[noreturn]] void changed() const;

private:
  const RecordBlock& checked(const RecordBlock& block, RecordNumber last);

  RecordReader& reader_;
  const NamedLog& log_;
  std::uint64_t length_;
  RecordBlock block_;
};

// A file of `length` bytes, from its end to its start: the newest session is told first.
WalkSummary walkBackwards(LogReaders& readers, const NamedLog& log, std::uint64_t length,
                          const WalkPlan& plan, SessionVisitor& visitor);

// A stream (standard input, a file whose length reads 0), read once from its start to its end:
// what the answer is to tell is held until the end (memory grows with the answer alone; with
// --session, also with the chosen session being read, until it ends), then told newest first.
// Where the order does not matter (a count) nothing is held: what is found is told at once.
class StreamWalk {
public:
  StreamWalk(const WalkPlan& plan, SessionVisitor& visitor) : plan_(plan), visitor_(visitor) {}

  WalkSummary read(LogReaders& readers, const NamedLog& log);
  // The records read so far.
  RecordNumber recordsRead() const { return summary_.records; }
  // Tells what was held, newest first; also what was found before a failure of read.
  void tell();

private:
  struct HeldMatch {
    KeptRecord match;
    std::size_t logon;  // in logons_
  };
  struct HeldSession {
    std::size_t logon;
    RecordNumber first = 1;
    RecordNumber last = 0;
    std::vector<HeldRecord> records;
  };

  void takeBlock(const RecordBlock& block);
  void takePart(const RecordBlock& block, std::size_t from, std::size_t to);
  void startSession(RecordNumber number, std::optional<std::string_view> logon);
  void endSession(RecordNumber last);
  // The verdict on the session being read, judged the first time it is asked; verdict() is the
  // answer's, which also counts the session once where it is left out for want of a date.
  SessionChoice::Verdict judgement();
  SessionChoice::Verdict verdict();
  // The session being read's logon record (none: before the first).
  std::optional<ReportedRecord> logonRecord() const;
  // The index in logons_ of the session being read's logon record, kept the first time it is
  // asked.
  std::size_t currentLogon();
  std::optional<ReportedRecord> logonOf(std::size_t index) const;
  void tellSession(const HeldSession& session);

  const WalkPlan& plan_;
  SessionVisitor& visitor_;
  WalkSummary summary_;
  // The logon records of the sessions something is held from (none: before the first).
  std::vector<std::optional<KeptRecord>> logons_;
  std::vector<HeldMatch> matches_;
  std::vector<HeldSession> sessions_;
  // The session being read: its logon record, verdict, matches and records held.
  std::optional<KeptRecord> logon_;
  std::optional<std::size_t> logonIndex_;
  std::optional<SessionChoice::Verdict> verdict_;
  bool undatedCounted_ = false;
  std::int64_t sessionMatches_ = 0;
  HeldSession current_;
  // The next match in the block being read.
  std::size_t nextMatch_ = RecordMatcher::kNoRecord;
};

// The logon record of the session that record `number` lies in: the nearest logon record at or
// below it; none where the log's start comes first.
std::optional<KeptRecord> logonAtOrBelow(LogBlocks& blocks, RecordNumber number);

}  // namespace qm
