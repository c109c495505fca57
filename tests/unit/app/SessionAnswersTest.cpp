#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AnswerRuns.h"
#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "app/AnswerOutcome.h"
#include "app/LogAnswers.h"

namespace qm {
namespace {

using test::AnswerRun;
using test::record;
using Messages = std::vector<std::string>;

// A small log of five sessions, each a logon record and its activity:
//
//   1 ANN ARBOR  (03-19-87)   2 upload X.ZIP          3 logged off
//   4 BOB BOW    (03-20-87)   5 download X.ZIP        6 download Y.ZIP
//   7 ANN ARBOR  (03-20-1987) 8 download Y.ZIP
//   9 CAROL COLE (no date)   10 download X.ZIP
//  11 DAVE DOE   (01-02-01)  12 download X.ZIP
const std::string kLog = record("ANN ARBOR             AUSTIN, TX        03-19-87 23:50  2400") +
                         record("     Uploaded   X.ZIP     1000 bytes Xmodem 23:55") +
                         record("     Logged off 23:59") +
                         record("BOB BOW               BOSTON, MA        03-20-87 00:10  9600") +
                         record("     Downloaded X.ZIP     1000 bytes Zmodem 00:12") +
                         record("     Downloaded Y.ZIP     2000 bytes Zmodem 00:15") +
                         record("ANN ARBOR             AUSTIN, TX        03-20-1987 08:05 300") +
                         record("     Downloaded Y.ZIP     2000 bytes Kermit 08:09") +
                         record("CAROL COLE            CHICAGO, IL") +
                         record("     Downloaded X.ZIP     1000 bytes Ymodem 13:14") +
                         record("DAVE DOE              DALLAS, TX        01-02-01 09:00  1200") +
                         record("     Downloaded X.ZIP     1000 bytes Ymodem 09:04");

struct Ask {
  std::optional<std::string> find{};
  std::optional<std::string> caller{};
  std::optional<CalendarDate> since{};
  std::optional<CalendarDate> until{};
  bool session = false;
  bool count = false;
  bool json = false;
  bool ignoreCase = false;
};

AnswerRequest requestOf(const Ask& ask) {
  AnswerRequest request;
  request.findText = ask.find;
  request.callerText = ask.caller;
  request.since = ask.since;
  request.until = ask.until;
  request.session = ask.session;
  request.count = ask.count;
  request.json = ask.json;
  request.ignoreCase = ask.ignoreCase;
  return request;
}

AnswerRun ask(const Ask& question, const std::string& log = kLog) {
  test::FakeFileSystem files;
  files.callers().bytes = log;
  return test::runAnswers(files, requestOf(question));
}

// The numbers of the records a report for people names, in order: the record number behind
// each line's label.
std::vector<long> recordsNamed(const std::string& report) {
  std::vector<long> named;
  for (std::size_t at = 0; at < report.size(); at = report.find('\n', at) + 1) {
    long number = 0;
    if (report[at] != '\n' && std::sscanf(report.c_str() + at + 6, "%ld", &number) == 1) {
      named.push_back(number);
    }
  }
  return named;
}

const CalendarDate kMarch19{1987, 3, 19};
const CalendarDate kMarch20{1987, 3, 20};

// The filters alone and together, and what they leave out for want of a date.
TEST(SessionAnswers, ChooseTheSessionsTheFiltersTake) {
  struct Case {
    const char* what;
    Ask ask;
    std::vector<long> records;  // named by the report, in order
    Messages messages;
  };
  const std::string undated = "CALLERS: 1 session without a date left out";
  const Case cases[] = {
      {"a caller", {.caller = "ANN ARBOR"}, {7, 8, 1, 2, 3}, {}},
      {"a caller, any case", {.caller = "bob", .ignoreCase = true}, {4, 5, 6}, {}},
      {"a caller no logon record holds", {.caller = "EVE"}, {}, {}},
      {"the text of a caller is looked for in the logon record alone", {.caller = "X.ZIP"}, {}, {}},
      {"one day", {.since = kMarch20, .until = kMarch20}, {7, 8, 4, 5, 6}, {undated}},
      {"since a day", {.since = kMarch20}, {11, 12, 7, 8, 4, 5, 6}, {undated}},
      {"until a day", {.until = kMarch19}, {1, 2, 3}, {undated}},
      {"an empty range", {.since = kMarch20, .until = kMarch19}, {}, {undated}},
      {"a caller on a day", {.caller = "ANN", .since = kMarch20}, {7, 8}, {}},
      {"the matches of a caller", {.find = "X.ZIP", .caller = "ANN"}, {2, 1}, {}},
      {"the matches on a day",
       {.find = "X.ZIP", .since = kMarch20, .until = kMarch20},
       {5, 4},
       {undated}},
      {"the matches on a day, what has no date left out",
       {.find = "X.ZIP", .since = kMarch19},
       {12, 11, 5, 4, 2, 1},
       {undated}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnswerRun run = ask(c.ask);
    EXPECT_EQ(recordsNamed(run.output), c.records) << run.output;
    EXPECT_EQ(run.status, c.records.empty() ? AnswerOutcome::kNothingFound : AnswerOutcome::kFound);
    EXPECT_EQ(run.messages, c.messages);
  }
}

// Two-digit years 80-99 are 19xx, 00-79 20xx; four-digit years as they are.
TEST(SessionAnswers, DatesAreReadWithTheTwoDigitYearWindow) {
  const auto daysOf = [](const std::string& date) {
    return record("ANN  " + date + " 10:00") + record("     Logged off");
  };
  const std::string log = daysOf("12-31-79") + daysOf("01-01-80") + daysOf("06-15-99") +
                          daysOf("06-15-00") + daysOf("06-15-1999") + daysOf("02-29-88");
  struct Case {
    CalendarDate since;
    CalendarDate until;
    std::vector<long> logons;  // newest first
  };
  const Case cases[] = {
      {{2079, 12, 31}, {2079, 12, 31}, {1}},  {{1980, 1, 1}, {1980, 1, 1}, {3}},
      {{1999, 6, 15}, {1999, 6, 15}, {9, 5}}, {{2000, 6, 15}, {2000, 6, 15}, {7}},
      {{1988, 2, 29}, {1988, 2, 29}, {11}},   {{1980, 1, 2}, {2000, 12, 31}, {11, 9, 7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since.iso());
    const AnswerRun run = ask({.since = c.since, .until = c.until}, log);
    std::vector<long> logons;
    for (const long number : recordsNamed(run.output)) {
      if (number % 2 == 1) logons.push_back(number);
    }
    EXPECT_EQ(logons, c.logons) << run.output;
  }
}

TEST(SessionAnswers, PrintEachSessionWholeNewestFirst) {
  EXPECT_EQ(ask({.caller = "ANN"}).output,
            "logon  7 ANN ARBOR             AUSTIN, TX        03-20-1987 08:05 300\n"
            "       8      Downloaded Y.ZIP     2000 bytes Kermit 08:09\n"
            "\n"
            "logon  1 ANN ARBOR             AUSTIN, TX        03-19-87 23:50  2400\n"
            "       2      Uploaded   X.ZIP     1000 bytes Xmodem 23:55\n"
            "       3      Logged off 23:59\n");
  // With --session, each session that holds a match, once, its matches marked; a logon record
  // that holds the text marked as both.
  EXPECT_EQ(ask({.find = "Y.ZIP", .session = true}).output,
            "logon  7 ANN ARBOR             AUSTIN, TX        03-20-1987 08:05 300\n"
            "match  8      Downloaded Y.ZIP     2000 bytes Kermit 08:09\n"
            "\n"
            "logon  4 BOB BOW               BOSTON, MA        03-20-87 00:10  9600\n"
            "       5      Downloaded X.ZIP     1000 bytes Zmodem 00:12\n"
            "match  6      Downloaded Y.ZIP     2000 bytes Zmodem 00:15\n");
  EXPECT_EQ(ask({.find = "BOW", .session = true}).output,
            "both   4 BOB BOW               BOSTON, MA        03-20-87 00:10  9600\n"
            "       5      Downloaded X.ZIP     1000 bytes Zmodem 00:12\n"
            "       6      Downloaded Y.ZIP     2000 bytes Zmodem 00:15\n");
  // The records before the first logon record: a session without one.
  EXPECT_EQ(ask({.find = "Z.ZIP", .session = true},
                record("     Downloaded Z.ZIP") + record("     Logged off") + kLog)
                .output,
            "logon  - (none)\n"
            "match  1      Downloaded Z.ZIP\n"
            "       2      Logged off\n");
}

TEST(SessionAnswers, CountMatchesOrSessions) {
  EXPECT_EQ(ask({.find = "X.ZIP", .count = true}).output, "4\n");
  EXPECT_EQ(ask({.find = "Downloaded", .session = true, .count = true}).output, "4\n");
  EXPECT_EQ(ask({.find = "Y.ZIP", .session = true, .count = true}).output, "2\n");
  EXPECT_EQ(ask({.caller = "ANN", .count = true}).output, "2\n");
  EXPECT_EQ(ask({.find = "X.ZIP", .caller = "ANN", .count = true}).output, "1\n");
  const AnswerRun none = ask({.caller = "EVE", .count = true});
  EXPECT_EQ(none.output, "0\n");
  EXPECT_EQ(none.status, AnswerOutcome::kNothingFound);
}

TEST(SessionAnswers, JsonOfASessionNamesItsLogAndWhatItsLogonSays) {
  EXPECT_EQ(
      ask({.find = "Y.ZIP", .caller = "BOB", .session = true, .json = true}).output,
      R"({"log":"CALLERS","logon":{"record":4,"text":"BOB BOW               BOSTON, MA        )"
      R"(03-20-87 00:10  9600","name":"BOB BOW","date":"1987-03-20","time":"00:10"},"records":[)"
      R"({"record":4,"text":"BOB BOW               BOSTON, MA        03-20-87 00:10  9600",)"
      R"("match":false},{"record":5,"text":"     Downloaded X.ZIP     1000 bytes Zmodem 00:12",)"
      R"("match":false},{"record":6,"text":"     Downloaded Y.ZIP     2000 bytes Zmodem 00:15",)"
      R"("match":true}]})"
      "\n");
  // A logon record without a date has neither date nor time; a session without a logon record
  // has null.
  EXPECT_EQ(ask({.caller = "CAROL", .json = true}).output,
            R"({"log":"CALLERS","logon":{"record":9,"text":"CAROL COLE            CHICAGO, IL",)"
            R"("name":"CAROL COLE"},"records":[{"record":9,"text":"CAROL COLE            )"
            R"(CHICAGO, IL","match":false},{"record":10,"text":"     Downloaded X.ZIP     1000 )"
            R"(bytes Ymodem 13:14","match":false}]})"
            "\n");
  EXPECT_EQ(
      ask({.find = "Q", .session = true, .json = true}, record("     Q")).output,
      R"({"log":"CALLERS","logon":null,"records":[{"record":1,"text":"     Q","match":true}]})"
      "\n");
}

}  // namespace
}  // namespace qm
