#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "app/AnswerOutcome.h"
#include "app/NamedLog.h"
#include "app/SessionChoice.h"
#include "app/SessionWalk.h"

namespace qm {
namespace {

using test::record;

// What a walk told: each session as (first, last, logon record's number or 0), with the numbers
// of the records read through it; each match as (match, logon or 0).
struct Told : SessionVisitor {
  struct Session {
    RecordNumber first;
    RecordNumber last;
    RecordNumber logon;
    std::vector<RecordNumber> records;
    std::vector<RecordNumber> matched{};  // of the records, those that hold the text to find
    friend bool operator==(const Session&, const Session&) = default;
  };
  void match(const ReportedRecord& match, const std::optional<ReportedRecord>& logon) override {
    matches.emplace_back(match.number, logon ? logon->number : 0);
  }
  void session(RecordNumber first, RecordNumber last, const std::optional<ReportedRecord>& logon,
               SessionRecords& records) override {
    Session told{first, last, logon ? logon->number : 0, {}};
    records.forEach(first, last, [&](const ReportedRecord& record, bool holdsTheText) {
      told.records.push_back(record.number);
      if (holdsTheText) told.matched.push_back(record.number);
    });
    sessions.push_back(told);
  }
  std::vector<Session> sessions;
  std::vector<std::pair<RecordNumber, RecordNumber>> matches;
};

std::vector<RecordNumber> numbers(RecordNumber first, RecordNumber last) {
  std::vector<RecordNumber> all;
  for (RecordNumber n = first; n <= last; ++n)
    all.push_back(n);
  return all;
}

// The same log walked from its end (a file) and from its start (a stream): the two must tell
// the same, newest first.
std::pair<Told, Told> walkBothWays(const std::string& log, const WalkPlan& plan) {
  test::FakeFileSystem files;
  files.callers().bytes = log;
  files.standardInputFile().bytes = log;
  LogReaders readers(files);
  Told backwards;
  const NamedLog file = NamedLog::open(files, "CALLERS");
  walkBackwards(readers, file, log.size(), plan, backwards);
  Told forwards;
  const NamedLog stream = NamedLog::standardInput(files);
  StreamWalk walk(plan, forwards);
  walk.read(readers, stream);
  walk.tell();
  return {backwards, forwards};
}

const SessionChoice kEvery(std::nullopt, RecordMatcher::Case::exact, std::nullopt, std::nullopt);

// The session model: which records begin a session, the records before the first logon record,
// a partial last record.
TEST(SessionWalk, CutsTheLogIntoSessionsAtItsLogonRecords) {
  using Session = Told::Session;
  struct Case {
    const char* what;
    std::string log;
    std::vector<Session> expected;  // newest first
  };
  const Case cases[] = {
      {"an empty log", "", {}},
      {"one session",
       record("ANN ARBOR") + record("     Uploaded X.ZIP") + record("     Logged off"),
       {{1, 3, 1, {1, 2, 3}}}},
      {"records before the first logon record",
       record("     Uploaded X.ZIP") + std::string(64, '\0') + record("BOB BOW") +
           record("     Logged off"),
       {{3, 4, 3, {3, 4}}, {1, 2, 0, {1, 2}}}},
      {"nothing but activity",
       record("     Logged on") + record("     Logged off"),
       {{1, 2, 0, {1, 2}}}},
      {"logon records of every first byte but a blank and NUL",
       record("1ST CALLER") + record("\tTABBED") + record("\x01CONTROL") + record("\xC3HIGH") +
           record(" INDENTED") + std::string("\0NUL", 4) + std::string(60, ' '),
       {{4, 6, 4, {4, 5, 6}}, {3, 3, 3, {3}}, {2, 2, 2, {2}}, {1, 1, 1, {1}}}},
      {"sessions of one record each",
       record("ANN") + record("BOB") + record("CAROL"),
       {{3, 3, 3, {3}}, {2, 2, 2, {2}}, {1, 1, 1, {1}}}},
      {"a partial last record that is a logon record",
       record("ANN") + record("     Logged off") + "BOB B",
       {{3, 3, 3, {3}}, {1, 2, 1, {1, 2}}}},
      {"a partial last record of activity", record("ANN") + "     Log", {{1, 2, 1, {1, 2}}}},
  };
  WalkPlan plan;
  plan.answer = WalkPlan::Answer::sessions;
  plan.choice = &kEvery;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [backwards, forwards] = walkBothWays(c.log, plan);
    EXPECT_EQ(backwards.sessions, c.expected);
    EXPECT_EQ(forwards.sessions, c.expected);
  }
}

// Sessions longer than a block, and a log of many blocks: the walks agree on every session.
TEST(SessionWalk, SessionsAcrossBlocks) {
  constexpr RecordNumber kBlock = RecordReader::kBlockRecords;
  std::string log;
  std::vector<Told::Session> expected;
  // Sessions of 1, 7, a block and a half and 3000 records, and again.
  std::vector<RecordNumber> lengths{1, 7, kBlock + kBlock / 2, 3000, 1, 7, kBlock + kBlock / 2};
  RecordNumber next = 1;
  for (const RecordNumber length : lengths) {
    log += record("CALLER " + std::to_string(next));
    for (RecordNumber n = 1; n < length; ++n)
      log += record("     Downloaded FILE" + std::to_string(next + n));
    expected.insert(expected.begin(),
                    {next, next + length - 1, next, numbers(next, next + length - 1)});
    next += length;
  }
  WalkPlan plan;
  plan.answer = WalkPlan::Answer::sessions;
  plan.choice = &kEvery;
  const auto [backwards, forwards] = walkBothWays(log, plan);
  EXPECT_EQ(backwards.sessions, expected);
  EXPECT_EQ(forwards.sessions, expected);

  // With a text to find: only the sessions that hold a match, whole; and the matches of every
  // session, each with its logon record.
  // Each session by its caller: found by the caller's text alone, whole, across blocks too.
  for (const Told::Session& session : expected) {
    const SessionChoice caller("CALLER " + std::to_string(session.first) + " ",
                               RecordMatcher::Case::exact, std::nullopt, std::nullopt);
    WalkPlan byCaller = plan;
    byCaller.choice = &caller;
    const auto [callers, callersForwards] = walkBothWays(log, byCaller);
    EXPECT_EQ(callers.sessions, std::vector<Told::Session>{session}) << session.first;
    EXPECT_EQ(callersForwards.sessions, callers.sessions) << session.first;
  }

  // A session inside a block and one across two, each told with its match marked.
  const RecordNumber fourth = 1 + 1 + 7 + kBlock + kBlock / 2;
  for (const auto& [match, session] : {std::pair{fourth + 100, 3}, {RecordNumber{100}, 4}}) {
    const RecordMatcher matcher("FILE" + std::to_string(match) + " ");
    plan.matcher = &matcher;
    const auto [withMatch, withMatchForwards] = walkBothWays(log, plan);
    Told::Session marked = expected[static_cast<std::size_t>(session)];
    marked.matched = {match};
    EXPECT_EQ(withMatch.sessions, std::vector<Told::Session>{marked}) << match;
    EXPECT_EQ(withMatchForwards.sessions, withMatch.sessions) << match;
  }
  const RecordMatcher every("");
  plan.matcher = &every;
  plan.answer = WalkPlan::Answer::matches;
  const auto [matches, matchesForwards] = walkBothWays(log, plan);
  ASSERT_EQ(matches.matches.size(), static_cast<std::size_t>(next - 1));
  EXPECT_EQ(matchesForwards.matches, matches.matches);
  for (const Told::Session& session : expected) {
    for (RecordNumber n = session.first; n <= session.last; ++n) {
      EXPECT_EQ(matches.matches[static_cast<std::size_t>(next - 1 - n)],
                std::make_pair(n, session.logon));
    }
  }
}

// A session longer than a block is read again to be told; the log rewritten under the walk
// meanwhile is a failure, never records that are not the session's.
TEST(SessionWalk, ASessionRewrittenUnderTheWalkIsAFailure) {
  test::FakeFileSystem files;
  std::string log = record("ANN");
  for (RecordNumber n = 0; n < RecordReader::kBlockRecords + 10; ++n)
    log += record("     Downloaded X.ZIP");
  files.callers().bytes = log;
  // The walk reads two blocks; the session's reading again is the third read.
  files.beforeEachRead([&files](int readsBefore) {
    if (readsBefore == 2) files.callers().bytes.replace(0, 3, "CAT");
  });
  LogReaders readers(files);
  const NamedLog named = NamedLog::open(files, "CALLERS");
  WalkPlan plan;
  plan.answer = WalkPlan::Answer::sessions;
  plan.choice = &kEvery;
  Told told;
  try {
    walkBackwards(readers, named, log.size(), plan, told);
    FAIL() << "no failure";
  } catch (const AnswerFailure& failure) {
    EXPECT_EQ(failure.message, "CALLERS: File changed while it was read");
  }
  EXPECT_TRUE(told.sessions.empty());
}

}  // namespace
}  // namespace qm
