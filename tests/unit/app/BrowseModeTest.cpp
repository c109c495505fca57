#include <gtest/gtest.h>

#include <ostream>

#include "AppHarness.h"
#include "CaseName.h"
#include "app/BrowseMode.h"

namespace qm::test {
namespace {

constexpr std::uint8_t kWhiteOnBlue = 0x1F;
const KeyValue kEscape(1, key::kEscape);

// Enters the browser on `log`, passes the help screen, presses `keys` looking after each one,
// then leaves and quits.
std::vector<Screen> browse(const std::string& log, const std::vector<KeyValue>& keys) {
  AppHarness app;
  app.files.callers().bytes = log;
  // Typed ahead without a look, so neither the menu nor the help screen leaves a snapshot, and the
  // first one kept belongs to the first of the keys.
  app.terminal.type({"2", " "});
  for (const KeyValue& key : keys) {
    app.terminal.type(key);
    app.terminal.look();
  }
  app.terminal.type({kEscape, "3"});
  EXPECT_EQ(app.run().exitStatus, 0);
  return app.terminal.waits();
}

// The record numbers the page shows, top to bottom (four-digit numbers at most).
std::vector<int> pageNumbers(const Screen& screen) {
  std::vector<int> numbers;
  for (int row = 1; row <= kWindowRows; ++row) {
    const std::string head = rowText(screen, row, 1, 6);
    // A row without a number is skipped, not marked, so the result does not tell which rows were
    // blank.
    if (head.find_first_not_of(' ') == std::string::npos) continue;
    // stoi passes over the leading blank and stops at the one behind the number: " 50   " gives
    // 50.
    numbers.push_back(std::stoi(head));
  }
  return numbers;
}

// Both ends are included: descending(50, 28) has 50 - 28 + 1 = 23 numbers, a full page. With
// `from` below `to` the list is empty, as for a log without records.
std::vector<int> descending(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n >= to; --n)
    numbers.push_back(n);
  return numbers;
}

TEST(BrowseMode, HelpScreenThenABlankScreenUntilTheFirstCommand) {
  AppHarness app;
  app.files.callers().bytes = callerLog(5);
  app.terminal.type("2");
  // This look keeps the help screen as waits().at(0); the one after the blank keeps the screen
  // that follows it as waits().at(1).
  app.terminal.look();
  app.terminal.type(" ");
  app.terminal.look();
  app.terminal.type({kEscape, "3"});
  app.run();

  const Screen& help = app.terminal.waits().at(0);
  const std::vector<std::pair<int, std::string>> rows = {
      {4, "   Browse callers file with special keys"},
      {6, "      Esc  = quit"},
      {7, "      Home = top of file"},
      {8, "      End  = end of file"},
      {9, "      PgUp = previous 25 lines"},
      {10, "      PgDn = next 25 lines"},
      {11, "        \x18  = back 1 line"},
      {12, "        \x19  = down 1 line"},
      {14, "   Press any key to start.."}};
  // Every row is checked, not just the listed ones: a row that is not in the table, such as 5 or
  // 13, must be empty.
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string want;
    for (const auto& [r, text] : rows)
      if (r == row) want = text;
    EXPECT_EQ(trimmedRow(help, row), want) << "row " << row;
    // The run covers all 80 columns, so the blank cells must have the colour too.
    EXPECT_EQ(runAttribute(help, row, 1, 80), kWhiteOnBlue) << "row " << row;
  }

  const Screen& blank = app.terminal.waits().at(1);
  for (int row = 1; row <= kScreenRows; ++row)
    EXPECT_EQ(trimmedRow(blank, row), "");
}

// The first key pressed on a log of 50 records, and the numbers expected on the top and bottom
// rows of its page.
struct FirstKeyCase {
  const char* name;
  unsigned char scanCode;
  int top;
  int bottom;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const FirstKeyCase& c) {
  return out << c.name;
}

class FirstKeyTest : public ::testing::TestWithParam<FirstKeyCase> {};

TEST_P(FirstKeyTest, ShowsItsPage) {
  const FirstKeyCase& c = GetParam();
  // Each case starts the program afresh, so the key meets the blank screen and no earlier page
  // decides where it goes.
  const auto waits = browse(callerLog(50), {extendedKey(c.scanCode)});
  EXPECT_EQ(pageNumbers(waits.at(0)), descending(c.top, c.bottom));
}

// A page has 23 rows: from the newest record down that is 50 to 28, and down to the oldest 23 to
// 1. Down puts the newest record on the bottom row instead, so its page starts at 50 + 22 = 72.
INSTANTIATE_TEST_SUITE_P(Keys, FirstKeyTest,
                         ::testing::Values(FirstKeyCase{"Home", scan::kHome, 50, 28},
                                           FirstKeyCase{"PgUp", scan::kPageUp, 50, 28},
                                           FirstKeyCase{"Up", scan::kUp, 50, 28},
                                           FirstKeyCase{"PgDn", scan::kPageDown, 50, 28},
                                           FirstKeyCase{"End", scan::kEnd, 23, 1},
                                           FirstKeyCase{"Down", scan::kDown, 72, 50}),
                         CaseName());

TEST(BrowseMode, RecordsPastTheEndShowAsNumberedBlankLines) {
  const std::string log = callerLog(50);
  const Screen page = browse(log, {extendedKey(scan::kDown)}).at(0);
  // The number takes 6 columns and the record 64, which leaves 10 blanks of the 80. The record's
  // cells hold NULs, not blanks.
  EXPECT_EQ(rowText(page, 1, 1, 80),
            recordLineText(72, std::string(64, '\0')) + std::string(10, ' '));
  // Record n starts at byte (n - 1) * 64, so record 50 is at 49 * 64.
  EXPECT_EQ(rowText(page, 23, 1, 70), recordLineText(50, log.substr(49 * 64, 64)));
  EXPECT_EQ(runAttribute(page, 1, 1, 80), kWhiteOnBlue);
}

TEST(BrowseMode, PagesMoveAndStopAtTheEnds) {
  const auto home = [] { return extendedKey(scan::kHome); };
  const std::vector<KeyValue> keys = {home(),
                                      extendedKey(scan::kPageUp),
                                      extendedKey(scan::kPageDown),
                                      extendedKey(scan::kPageDown),
                                      extendedKey(scan::kPageUp),
                                      extendedKey(scan::kDown),
                                      extendedKey(scan::kUp),
                                      extendedKey(scan::kEnd),
                                      extendedKey(scan::kPageDown),
                                      extendedKey(scan::kDown)};
  const auto waits = browse(callerLog(100), keys);
  const std::vector<std::vector<int>> pages = {
      descending(100, 78),  // Home
      descending(100, 78),  // PgUp on the top page: the same page
      descending(77, 55),   // PgDn
      descending(54, 32),   // PgDn
      descending(77, 55),   // PgUp
      descending(76, 54),   // Down: one line below the page shown
      descending(77, 55),   // Up: one line above
      descending(23, 1),    // End
      descending(23, 1),    // PgDn on the bottom page: the same page
      descending(23, 1)};   // Down on the bottom page: the same page
  // Stops the test here on a mismatch, as the loop indexes both lists. Equal sizes also show that
  // each key led to exactly one wait.
  ASSERT_EQ(waits.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pageNumbers(waits[i]), pages[i]) << "key " << i;
  }
}

TEST(BrowseMode, TenRecordLog) {
  const auto waits = browse(callerLog(10), {extendedKey(scan::kHome), extendedKey(scan::kEnd),
                                            extendedKey(scan::kPageDown)});
  // Home has only ten records to show and leaves the other rows blank. End fills the page upwards
  // from record 1, so that 23 to 11 are numbers past the end.
  EXPECT_EQ(pageNumbers(waits.at(0)), descending(10, 1));
  for (int row = 11; row <= kScreenRows; ++row)
    EXPECT_EQ(trimmedRow(waits.at(0), row), "");
  EXPECT_EQ(pageNumbers(waits.at(1)), descending(23, 1));
  EXPECT_EQ(pageNumbers(waits.at(2)), descending(23, 1));
}

TEST(BrowseMode, EmptyLog) {
  const auto waits =
      browse("", {extendedKey(scan::kHome), extendedKey(scan::kPageUp), extendedKey(scan::kUp),
                  extendedKey(scan::kEnd), extendedKey(scan::kPageDown), extendedKey(scan::kDown)});
  // The first three keys start from the newest record, and there is none, so the page stays empty.
  // The last three give the page that ends at record 1, numbered although the log holds nothing.
  for (std::size_t i = 0; i <= 2; ++i)
    EXPECT_EQ(pageNumbers(waits.at(i)), std::vector<int>{}) << i;
  for (std::size_t i = 3; i <= 5; ++i)
    EXPECT_EQ(pageNumbers(waits.at(i)), descending(23, 1)) << i;
}

TEST(BrowseMode, KeysThatAreNoCommandBeepAndLeaveThePage) {
  AppHarness app;
  app.files.callers().bytes = callerLog(40);
  app.terminal.type({"2", " ", extendedKey(scan::kHome)});
  app.terminal.look();
  const std::vector<KeyValue> others = {extendedKey(scan::kF1),
                                        extendedKey(scan::kInsert),
                                        extendedKey(scan::kLeft),
                                        "x",
                                        " ",
                                        KeyValue(1, key::kEnter),
                                        extendedKey(scan::kAltUp),
                                        extendedKey(scan::kAltPageDown),
                                        extendedKey(scan::kCtrlPageUp),
                                        extendedKey(scan::kShiftF1 + 4),
                                        extendedKey(scan::kOtherKey)};
  for (const KeyValue& key : others) {
    app.terminal.type(key);
    app.terminal.look();
  }
  app.terminal.type({kEscape, "3"});
  app.run();
  const auto& waits = app.terminal.waits();
  ASSERT_EQ(waits.size(), others.size() + 1);
  for (std::size_t i = 1; i <= others.size(); ++i) {
    EXPECT_EQ(waits[i].bellCount(), waits[0].bellCount() + i);
    EXPECT_EQ(pageNumbers(waits[i]), descending(40, 18));
  }
}

TEST(BrowseMode, FiveDigitNumbersShowAWholePageOneRowARecord) {
  const std::string log = callerLog(10030);
  const auto waits = browse(
      log, {extendedKey(scan::kHome), extendedKey(scan::kPageDown), extendedKey(scan::kEnd)});
  ASSERT_EQ(waits.size(), 3u);
  // The second page starts at 10030 - 23 = 10007 and passes from five digits to four on row 9, at
  // 9999, so both line widths occur on one page.
  for (const auto& [page, top] : {std::pair<std::size_t, int>{0, 10030}, {1, 10007}, {2, 23}}) {
    for (int row = 1; row <= BrowseMode::kPageLength; ++row) {
      const int number = top - row + 1;
      const std::string want = recordLineText(number, recordOf(log, number));
      // With its blanks a five-digit number takes 7 columns, so the line has 71 bytes instead of
      // 70; the compared length follows the expected text.
      EXPECT_EQ(rowText(waits[page], row, 1, static_cast<int>(want.size())), want)
          << "page " << page << ", row " << row;
    }
    EXPECT_EQ(trimmedRow(waits[page], 24), "");
  }
}

TEST(BrowseMode, EachPageShowsTheLogAsItIsAtItsKey) {
  const std::string log = callerLog(50);
  std::string rewritten = log;
  rewritten.replace(40 * 64, 64, record("REWRITTEN 41"));
  AppHarness app;
  app.files.callers().bytes = log;
  app.terminal.type({"2", " ", extendedKey(scan::kHome)});
  // The callback runs after the snapshot of this wait is taken, so waits[0] has the old log and
  // the next key is the first to meet the new one.
  app.terminal.look([&] { app.files.callers().bytes = rewritten; });
  app.terminal.type(extendedKey(scan::kPageUp));  // the same page again
  app.terminal.look();
  app.terminal.type({kEscape, "3"});
  app.run();
  const auto& waits = app.terminal.waits();
  ASSERT_EQ(waits.size(), 2u);
  // The page runs from 50 down, so row 10 holds 50 - 10 + 1 = 41.
  EXPECT_EQ(rowText(waits[0], 10, 1, 70), recordLineText(41, log.substr(40 * 64, 64)));
  EXPECT_EQ(rowText(waits[1], 10, 1, 70), recordLineText(41, record("REWRITTEN 41")));
}

TEST(BrowseMode, EscapeAndQLeaveToTheMenu) {
  for (const KeyValue& leave : {kEscape, KeyValue("Q"), KeyValue("q")}) {
    SCOPED_TRACE(leave);
    AppHarness app;
    app.files.callers().bytes = callerLog(5);
    app.terminal.type({"2", " ", extendedKey(scan::kHome), leave});
    app.terminal.look();
    app.terminal.type("3");
    app.run();
    // Had the key been ignored, the last wait would show the browser's page instead of this menu
    // line.
    EXPECT_EQ(rowText(app.terminal.lastWait(), 13, 26, 24), " 2. browse callers file ");
    EXPECT_EQ(app.files.openHandles(), 0u);
  }
}

}  // namespace
}  // namespace qm::test
