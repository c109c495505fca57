#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "CaseName.h"
#include "app/SearchMode.h"

namespace qm::test {
namespace {

// The low four bits are the foreground and the next three the background: 0x1F is colour 15 on
// colour 1, and 0x1E is colour 14 on colour 1.
constexpr std::uint8_t kWhiteOnBlue = 0x1F;
constexpr std::uint8_t kYellowOnBlue = 0x1E;
const KeyValue kEnter(1, key::kEnter);
const KeyValue kEscape(1, key::kEscape);

// Answers `stops` matches and the end of the listing with a blank, then quits at the menu.
void continueToTheEnd(AppHarness& app, int stops) {
  // The bound is inclusive because the end of the listing waits for a key too: 2 stops take 3
  // blanks, and the menu makes 4 waits in all.
  for (int i = 0; i <= stops; ++i) {
    app.terminal.look();
    app.terminal.type(" ");
  }
  app.terminal.look();
  app.terminal.type("3");
}

// The menu key goes in without a look(), so the first recorded screen is the prompt and not the
// menu.
TEST(SearchMode, PromptShowsItsTextsAndReadsBehindThem) {
  AppHarness app;
  app.terminal.type("1");
  app.terminal.look();
  // Enter gives an empty search text, Escape leaves the wait that follows, and 3 quits at the
  // menu.
  app.terminal.type({kEnter, kEscape, "3"});
  app.run();

  const Screen& prompt = app.terminal.waits().at(0);
  EXPECT_EQ(rowText(prompt, 18, 4, 41), "Searches for a specified file and returns");
  EXPECT_EQ(rowText(prompt, 19, 4, 37), "the name of the user who uploaded it.");
  EXPECT_EQ(rowText(prompt, 21, 4, 32), "Input filename to search for: ? ");
  EXPECT_EQ(runAttribute(prompt, 1, 1, 80), kWhiteOnBlue);
  EXPECT_EQ(runAttribute(prompt, 21, 1, 80), kWhiteOnBlue);
  // The prompt text fills 32 columns from column 4, so the cursor rests at 4 + 32 = 36, just
  // behind its trailing blank.
  EXPECT_EQ(prompt.row(), 21);
  EXPECT_EQ(prompt.column(), 36);
  EXPECT_TRUE(prompt.cursorVisible());
}

// Both matches hold the same name, but one is an upload and one a download: the search looks at
// the text alone.
TEST(SearchMode, StopsInYellowAtEachMatchWithTheNumberInWhite) {
  AppHarness app;
  const std::string log = callerLog(30, {{12, "UPLOAD PKZ204G.EXE"}, {5, "DOWNLOAD PKZ204G.EXE"}});
  app.files.callers().bytes = log;
  app.typeSearch("PKZ204G.EXE");
  continueToTheEnd(app, 2);
  EXPECT_EQ(app.run().exitStatus, 0);

  const auto& waits = app.terminal.waits();
  ASSERT_EQ(waits.size(), 4u);  // two matches, the end of the listing, the menu
  const Screen& first = waits[0];
  // Records 30 down to 12 on rows 1 to 19.
  for (int row = 1; row <= 19; ++row) {
    // The newest record comes first: row 1 shows record 30, and row 19 shows 31 - 19 = 12, the
    // first match.
    const int number = 31 - row;
    EXPECT_EQ(rowText(first, row, 1, 70), recordLineText(number, recordOf(log, number)));
  }
  EXPECT_EQ(runAttribute(first, 18, 1, 80), kWhiteOnBlue);
  // The row has three parts: columns 1 to 6 for the number, 7 to 70 for the 64 bytes of the
  // record, and 71 to 80 left over. Only the middle part turns yellow.
  EXPECT_EQ(runAttribute(first, 19, 1, 6), kWhiteOnBlue);
  EXPECT_EQ(runAttribute(first, 19, 7, 64), kYellowOnBlue);
  EXPECT_EQ(runAttribute(first, 19, 71, 10), kWhiteOnBlue);
  EXPECT_EQ(first.row(), 20);
  // The current attribute must be back to white on blue, or the next line listed would come out
  // yellow.
  EXPECT_EQ(first.attribute(), kWhiteOnBlue);
  EXPECT_FALSE(first.cursorVisible());

  const Screen& second = waits[1];
  EXPECT_EQ(rowText(second, 24 - 1, 1, 4), " 5  ");  // the window has scrolled: 26 lines
  EXPECT_EQ(runAttribute(second, 23, 7, 64), kYellowOnBlue);
  // Record 12 is 7 lines above record 5, so it stands on row 23 - 7 = 16 and keeps its colour
  // through the scrolling.
  EXPECT_EQ(runAttribute(second, 16, 7, 64), kYellowOnBlue);  // record 12, scrolled up

  const Screen& end = waits[2];
  EXPECT_EQ(rowText(end, 23, 1, 4), " 1  ");
  EXPECT_EQ(trimmedRow(end, 24), "");
  EXPECT_EQ(trimmedRow(end, 25), "");  // row 25 never scrolls
  EXPECT_EQ(runAttribute(end, 25, 1, 80), kWhiteOnBlue);
}

TEST(SearchMode, EscapeOrQAtAMatchReturnsToTheMenuAtOnce) {
  for (const KeyValue& leave : {kEscape, KeyValue("Q"), KeyValue("q")}) {
    SCOPED_TRACE(leave);
    AppHarness app;
    app.files.callers().bytes = callerLog(10, {{8, "HIT"}, {3, "HIT"}});
    app.typeSearch("HIT");
    app.terminal.look();
    app.terminal.type(leave);
    app.terminal.look();
    app.terminal.type("3");
    app.run();
    // One match and the menu: record 3 also holds the text, and a third wait would show that the
    // listing had gone on to it.
    ASSERT_EQ(app.terminal.waits().size(), 2u);
    EXPECT_EQ(rowText(app.terminal.waits()[1], 12, 26, 24), " 1. search callers file ");
  }
}

// One line typed at the prompt and the number of stops it must cause. The text is what the user
// types, before blanks and quotes are taken off.
struct SearchTextCase {
  const char* name;
  const char* typed;
  int stops;  // matches in the three-record log below
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SearchTextCase& c) {
  return out << c.name;
}

class SearchTextTest : public ::testing::TestWithParam<SearchTextCase> {};

TEST_P(SearchTextTest, TypedTextBecomesTheSearchText) {
  const SearchTextCase& c = GetParam();
  AppHarness app;
  // The same file name appears in capitals in record 1 and in small letters in record 3, so an
  // exact match stops at one of them only. Record 2 has the comma.
  app.files.callers().bytes = record("ALICE UPLOAD PKZ204G.EXE") + record("BOB UPLOAD A,B.ZIP") +
                              record("CAROL DOWNLOAD pkz204g.exe");
  app.typeSearch(c.typed);
  for (int i = 0; i < c.stops; ++i) {
    app.terminal.look();
    app.terminal.type(" ");
  }
  app.terminal.look();  // the end of the listing
  // Escape leaves the end of the listing just as a blank does.
  app.terminal.type("\x1b");
  app.terminal.look();
  app.terminal.type("3");
  app.run();
  // The two extra waits are the end of the listing and the menu. The end comes right after the
  // stops, so its index is c.stops.
  EXPECT_EQ(app.terminal.waits().size(), static_cast<std::size_t>(c.stops + 2));
  const Screen& end = app.terminal.waits().at(static_cast<std::size_t>(c.stops));
  // Three records take three rows, which puts record 1 on row 3 whatever the search text was.
  EXPECT_EQ(rowText(end, 3, 1, 4), " 1  ") << "the whole log is listed";
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchTextTest,
                         ::testing::Values(SearchTextCase{"EmptyLineMatchesEveryRecord", "", 3},
                                           SearchTextCase{"BlanksAroundTheNameAreDropped",
                                                          "   PKZ204G.EXE   ", 1},
                                           SearchTextCase{"CaseIsMatchedExactly", "pkz204g.exe", 1},
                                           SearchTextCase{"QuotesLetACommaIn", "\"A,B\"", 1},
                                           SearchTextCase{"EveryRecordHoldingItStops", "UPLOAD", 2},
                                           SearchTextCase{"TextInNoRecordStopsNowhere", "ZZZ", 0}),
                         CaseName());

TEST(SearchMode, UnquotedCommaAsksAgain) {
  AppHarness app;
  app.files.callers().bytes = callerLog(2);
  app.typeSearch("A,B");
  app.terminal.look();
  // Enter answers the repeated question with an empty text, which matches both records; hence the
  // 2 stops that follow.
  app.terminal.type(kEnter);
  continueToTheEnd(app, 2);
  app.run();
  const Screen& again = app.terminal.waits().at(0);
  EXPECT_EQ(trimmedRow(again, 23), "Redo from start");
  EXPECT_EQ(rowText(again, 24, 1, 2), "? ");
}

TEST(SearchMode, FiveDigitNumbersKeepTheTextOnTheirRow) {
  AppHarness app;
  const std::string log = callerLog(10001, {{10001, "HIT"}});
  app.files.callers().bytes = log;
  app.typeSearch("HIT");
  app.terminal.look();
  app.terminal.type("\x1b");
  app.terminal.look();
  app.terminal.type("3");
  app.run();
  const Screen& stop = app.terminal.waits().at(0);
  // The number with its blanks takes 7 columns here instead of 6, so the text moves to columns 8
  // to 71. Record 10001 starts at byte 10000 * 64 = 640000.
  EXPECT_EQ(rowText(stop, 1, 1, 71), " 10001 " + log.substr(10000 * 64, 64));
  EXPECT_EQ(runAttribute(stop, 1, 1, 7), kWhiteOnBlue);
  EXPECT_EQ(runAttribute(stop, 1, 8, 64), kYellowOnBlue);
  EXPECT_EQ(stop.row(), 2);
}

// Searches `log` for "HIT"; at the first stop the host replaces the log with `changed`, then the
// listing goes on to its end through `laterStops` more stops. The screens of the waits.
std::vector<Screen> searchChangedAtTheFirstStop(const std::string& log, const std::string& changed,
                                                int laterStops) {
  AppHarness app;
  app.files.callers().bytes = log;
  app.typeSearch("HIT");
  // The callback swaps the log during the wait, after the first match is drawn and before the
  // blank lets the listing go on.
  app.terminal.look([&] { app.files.callers().bytes = changed; });
  app.terminal.type(" ");
  continueToTheEnd(app, laterStops);
  app.run();
  return app.terminal.waits();
}

// While the search waits at a match the host may rewrite the log; the records listed after the
// key are the bytes the file holds then.
TEST(SearchMode, AfterAPauseTheListingReadsTheLogAsItIsThen) {
  const std::string log = callerLog(100, {{90, "HIT"}, {40, "HIT"}});

  // The cut leaves records 1 to 50. Record 90 is already on row 100 - 90 + 1 = 11, and the next
  // one to read, 89, lies beyond the new end.
  const auto truncated = searchChangedAtTheFirstStop(log, log.substr(0, 50 * 64), 0);
  ASSERT_EQ(truncated.size(), 3u) << "the stop, the end, the menu";
  const Screen& end = truncated[1];
  EXPECT_EQ(rowText(end, 11, 1, 4), " 90 ");
  EXPECT_EQ(trimmedRow(end, 12), "") << "record 89 is gone: the listing ends";
  EXPECT_EQ(end.row(), 12);

  std::string rewritten;
  for (int n = 1; n <= 100; ++n) {
    // Records 90 and up stay as they were, since they are already listed. Below them the old match
    // at 40 is gone and a new one stands at 60, so a stop at 60 proves that the new bytes were
    // read.
    rewritten += n >= 90 ? recordOf(log, n)
                         : record("REWRITTEN " + std::to_string(n) + (n == 60 ? " HIT" : ""));
  }
  const auto rewrite = searchChangedAtTheFirstStop(log, rewritten, 1);
  ASSERT_EQ(rewrite.size(), 4u) << "stops at 90 and 60, the end, the menu";
  const Screen& second = rewrite[1];
  EXPECT_EQ(rowText(second, 23, 1, 20), " 60   REWRITTEN 60 H");
  EXPECT_EQ(runAttribute(second, 23, 7, 64), kYellowOnBlue);
  EXPECT_EQ(rowText(second, 22, 1, 18), " 61   REWRITTEN 61");
  EXPECT_EQ(rowText(rewrite[2], 23, 1, 17), " 1    REWRITTEN 1");
}

TEST(SearchMode, EmptyOrMissingLogListsNothingAndLeavesAnEmptyLog) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    AppHarness app;
    // A missing log is simply never set up in the fake file system; the search itself has to
    // create it, as the checks below expect.
    if (!missing) app.files.callers().bytes = "";
    app.typeSearch("X");
    continueToTheEnd(app, 0);
    app.run();
    const Screen& end = app.terminal.waits().at(0);
    for (int row = 1; row <= kScreenRows; ++row)
      EXPECT_EQ(trimmedRow(end, row), "");
    ASSERT_TRUE(app.files.exists(FakeFileSystem::callersPath()));
    EXPECT_EQ(app.files.callers().bytes, "");
    EXPECT_EQ(app.files.openHandles(), 0u);
  }
}

TEST(SearchMode, PartialLastRecordIsListedWithItsBytesThenNuls) {
  AppHarness app;
  const std::string log = callerLog(2) + "TAIL ALICE";
  app.files.callers().bytes = log;
  app.typeSearch("ALICE");
  continueToTheEnd(app, 1);
  app.run();
  const Screen& stop = app.terminal.waits().at(0);
  EXPECT_EQ(rowText(stop, 1, 1, 16), " 3    TAIL ALICE");
  // The tail has 10 bytes and fills columns 7 to 16. The other 54 columns of the record, 17 to 70,
  // hold NUL characters and not blanks.
  EXPECT_EQ(stop.cell(1, 17).character, 0);
  EXPECT_EQ(stop.cell(1, 70).character, 0);
  EXPECT_EQ(rowText(app.terminal.waits().at(1), 3, 1, 4), " 1  ");
}

// A log named on the command line: searched where it is, never created, and with the case
// ignored when asked, the stops fall on the records that hold the name in any case.
TEST(SearchMode, SearchesANamedLogWithOrWithoutTheCase) {
  const std::string log = callerLog(8, {{6, "UPLOAD pkz204g.exe"}, {3, "DOWNLOAD PKZ204G.EXE"}});
  for (const auto letterCase : {RecordMatcher::Case::exact, RecordMatcher::Case::ignored}) {
    SCOPED_TRACE(letterCase == RecordMatcher::Case::exact ? "exact" : "ignored");
    AppHarness app;
    app.files.file("logs/CALLERS").bytes = log;
    app.log = LogPlace::named("logs/CALLERS");
    app.searchCase = letterCase;
    app.typeSearch("PKZ204G.EXE");
    const int stops = letterCase == RecordMatcher::Case::exact ? 1 : 2;
    continueToTheEnd(app, stops);
    EXPECT_EQ(app.run().exitStatus, 0);
    ASSERT_EQ(app.terminal.waits().size(), static_cast<std::size_t>(stops + 2));
    const Screen& stop = app.terminal.waits()[0];
    const int firstStop = letterCase == RecordMatcher::Case::exact ? 3 : 6;
    // With 8 records, record n is on row 9 - n: the exact search first stops at record 3 on row 6,
    // the other at record 6 on row 3.
    EXPECT_EQ(rowText(stop, 9 - firstStop, 1, 70),
              recordLineText(firstStop, recordOf(log, firstStop)));
    EXPECT_EQ(runAttribute(stop, 9 - firstStop, 7, 64), kYellowOnBlue);
    EXPECT_FALSE(app.files.exists(FakeFileSystem::callersPath()));
  }
}

TEST(SearchMode, ANamedLogThatIsGoneIsNotCreated) {
  AppHarness app;
  app.log = LogPlace::named("logs/CALLERS");
  app.typeSearch("X");
  app.terminal.type(" ");
  const ProgramOutcome outcome = app.run(true);
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.failure, "logs/CALLERS: No such file or directory");
  const std::vector<std::string> rows = trimmedRows(app.console.screen());
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.starts_with("Path not found in module");
  }));
  EXPECT_FALSE(app.files.exists("logs/CALLERS"));
  EXPECT_FALSE(app.files.exists(FakeFileSystem::callersPath()));
  EXPECT_EQ(app.files.calls(FakeFileSystem::Call::createEmpty), 0);
}

}  // namespace
}  // namespace qm::test
