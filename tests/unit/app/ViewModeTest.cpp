#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "CallerLogs.h"
#include "CaseName.h"
#include "ShapedLogs.h"
#include "ViewHarness.h"

namespace qm::test {
namespace {

// A logon record as the host writes it: the caller's name, the city, the date, the time.
std::string logonRecord(const std::string& name, const std::string& date,
                        const std::string& time = "08:05") {
  char text[kRecordLength + 1];
  std::snprintf(text, sizeof text, "%-22s%-18s%s %s  2400", name.c_str(), "TYLER, TX", date.c_str(),
                time.c_str());
  return record(text);
}

std::string activityRecord(const std::string& what) {
  return record("     " + what);
}

// `sessions` sessions (at most 372) of one logon and `activities` records each; session s is
// "CALLER s", logged on on day 1 + (s - 1) / 12 of March 1987 or later, twelve sessions a day,
// so that the dates grow with the record number.
std::string sessionsLog(int sessions, int activities) {
  std::string log;
  for (int s = 1; s <= sessions; ++s) {
    const int day = (s - 1) / 12;
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-87", 3 + day / 31, 1 + day % 31);
    log += logonRecord("CALLER " + std::to_string(s), date);
    for (int a = 1; a <= activities; ++a)
      log += activityRecord("Downloaded FILE" + std::to_string(s) + "-" + std::to_string(a));
  }
  return log;
}

std::vector<long long> descending(long long top, long long bottom) {
  std::vector<long long> numbers;
  for (long long n = top; n >= bottom; --n)
    numbers.push_back(n);
  return numbers;
}

// One record a row, newest at the top, its number right-aligned to the width of the largest
// number and its bytes behind a blank; the newest record is current; the status row says the
// log, the records on screen and the count, and the session of the current record.
TEST(ViewMode, FirstScreenTheNewestRecordsOneARow) {
  ViewHarness view;
  view.files.callers().bytes = sessionsLog(300, 9);  // 3000 records
  view.terminal.look();
  view.run();

  const Canvas& screen = view.last();
  ASSERT_EQ(screen.rows(), 25);
  EXPECT_EQ(rowNumbers(screen), descending(3000, 2977));
  EXPECT_EQ(canvasRow(screen, 1).substr(0, 5 + 64),
            "3000 " + recordOf(view.files.callers().bytes, 3000));
  EXPECT_EQ(currentRecords(screen), std::vector<long long>{3000});
  EXPECT_EQ(statusRow(screen),
            " CALLERS \xB3 2977-3000/3000 \xB3 logon 2991 CALLER 300 1987-03-25 08:05");
  EXPECT_EQ(screen.cell(25, 1).attribute, view_look::kStatus);
  EXPECT_EQ(screen.cell(2, 1).attribute, view_look::kText);
  EXPECT_EQ(screen.cell(2, 80).attribute, view_look::kText);
}

std::vector<KeyValue> keys(std::initializer_list<KeyValue> each, int times = 1) {
  std::vector<KeyValue> all;
  for (int n = 0; n < times; ++n)
    all.insert(all.end(), each);
  return all;
}

void typeAll(ScriptedTerminal& terminal, const std::vector<KeyValue>& keys) {
  for (const KeyValue& key : keys)
    terminal.type(key);
}

// The keys of a prompt's answer: the key that opens it, the text, Enter.
std::vector<KeyValue> typed(const std::string& text) {
  std::vector<KeyValue> all;
  for (const char c : text)
    all.emplace_back(1, c);
  all.push_back(kEnter);
  return all;
}

struct MoveCase {
  const char* name;
  long long records;
  std::vector<KeyValue> keys;
  long long top;
  long long current;
};

std::ostream& operator<<(std::ostream& out, const MoveCase& c) {
  return out << c.name;
}

class ViewMoves : public testing::TestWithParam<MoveCase> {};

// Where each key leaves the view, a page being the 24 rows above the status row: the record on
// the top row and the current record, which is always on the screen and in the log.
TEST_P(ViewMoves, KeysMoveTheCurrentRecordAndThePage) {
  const MoveCase& c = GetParam();
  ViewHarness view;
  view.files.callers().bytes = callerLog(c.records);
  view.keysThenLook(c.keys);
  view.run();

  const Canvas& screen = view.last();
  EXPECT_EQ(rowNumber(screen, 1), c.top);
  EXPECT_EQ(currentRecords(screen), std::vector<long long>{c.current});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewMoves,
    testing::Values(
        MoveCase{"DownOneRecordOlder", 100, {kDown}, 100, 99},
        MoveCase{"DownPastTheBottomRowScrollsOneRow", 100, keys({kDown}, 24), 99, 76},
        MoveCase{"UpAtTheNewestStays", 100, {kUp}, 100, 100},
        MoveCase{"DownAtTheOldestStays", 100, {kEnd, kDown}, 24, 1},
        MoveCase{"PageDownAPageOlder", 100, {kPageDown}, 76, 76},
        MoveCase{"PageDownToTheLastFullPage", 100, keys({kPageDown}, 4), 24, 24},
        MoveCase{"PageDownOnTheLastPageGoesToTheOldest", 100, keys({kPageDown}, 5), 24, 1},
        MoveCase{"PageUpAPageNewer", 100, {kEnd, kPageUp}, 48, 25},
        MoveCase{"PageUpOnTheFirstPageGoesToTheNewest", 100, {kDown, kDown, kPageUp}, 100, 100},
        MoveCase{"EndTheOldest", 100, {kEnd}, 24, 1},
        MoveCase{"EndThenUp", 100, {kEnd, kUp}, 24, 2},
        MoveCase{"HomeTheNewest", 100, {kEnd, kHome}, 100, 100},
        MoveCase{"GoToARecordOffTheScreenShowsItInTheMiddle", 100, typed("g50"), 62, 50},
        MoveCase{"GoToARecordOnTheScreenMovesOnlyTheCurrent", 100, typed("g 90 "), 100, 90},
        MoveCase{"GoToTheOldest", 100, typed("g1"), 24, 1},
        MoveCase{"FewerRecordsThanAPage", 5, {kEnd}, 5, 1},
        MoveCase{"FewerRecordsThanAPagePageDown", 5, {kPageDown}, 5, 1},
        MoveCase{"FewerRecordsThanAPagePageUp", 5, {kEnd, kPageUp}, 5, 5}),
    CaseName());

// A record number that is none of the log's says so and leaves the view where it was; Esc
// leaves the prompt without a move.
TEST(ViewMode, GoToSaysWhatIsWrongAndStays) {
  struct Case {
    std::string typed;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"g0", " There is no record 0: the log has 100 records"},
      {"g101", " There is no record 101: the log has 100 records"},
      {"g99999999999999999999", " Not a record number: 99999999999999999999"},
      {"g12a", " Not a record number: 12a"},
      {"g", "77-100/100 \xB3 logon 99 CALLER 00099"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ViewHarness view;
    view.files.callers().bytes = callerLog(100);
    view.keysThenLook({kDown});
    view.keysThenLook(typed(c.typed));
    view.terminal.typeText("g50");
    view.keysThenLook({kEsc});
    view.run();
    const std::vector<Canvas>& waits = view.terminal.canvasWaits();
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_NE(statusRow(waits[1]).find(c.status), std::string::npos) << statusRow(waits[1]);
    for (const Canvas& screen : {waits[1], waits[2]}) {
      EXPECT_EQ(rowNumber(screen, 1), 100);
      EXPECT_EQ(currentRecords(screen), std::vector<long long>{99});
    }
  }
}

// The status row's session at every record: the nearest logon record at or below it, looked
// for no further than a bounded look-back; `l` goes to it, however far down, and the status row
// then knows it too.
TEST(ViewMode, StatusRowSaysTheSessionOfTheCurrentRecord) {
  const std::string log = activityRecord("Read bulletin 1") + activityRecord("Logged off") +
                          logonRecord("JUDY MEYER", "03-20-87") +
                          activityRecord("Downloaded TERMNL4C.LZH") + activityRecord("Logged off") +
                          record("SYSOP AT THE CONSOLE") + activityRecord("Backed up the log") +
                          std::string(5000 * kRecordLength, '\0') + activityRecord("Logged off");
  // Records: 1-2 before the first logon, 3 JUDY MEYER's logon, 6 a logon without a date, then
  // NUL records 8 to 5007 and record 5008.
  struct Case {
    std::vector<KeyValue> keys;
    std::string session;
  };
  const std::vector<Case> cases = {
      {typed("g2"), "before the first logon"},
      {typed("g3"), "logon 3 JUDY MEYER 1987-03-20 08:05"},
      {typed("g5"), "logon 3 JUDY MEYER 1987-03-20 08:05"},
      {typed("g7"), "logon 6 SYSOP AT THE CONSOLE"},
      {typed("g4100"), "logon 6 SYSOP AT THE CONSOLE"},
      {typed("g5008"), "logon more than 4096 records down (l)"},
      {{kEnd, kUp, kUp, kUp, kHome}, "logon more than 4096 records down (l)"},
  };
  for (const Case& c : cases) {
    ViewHarness view;
    view.files.callers().bytes = log;
    view.keysThenLook(c.keys);
    view.run();
    const std::string status = statusRow(view.last());
    EXPECT_TRUE(status.ends_with(c.session)) << status;
  }

  ViewHarness view;
  view.files.callers().bytes = log;
  view.keysThenLook({"l"});
  view.keysThenLook(typed("g5000"));
  view.run();
  const std::vector<Canvas>& waits = view.terminal.canvasWaits();
  EXPECT_EQ(currentRecords(waits.at(0)), std::vector<long long>{6});
  EXPECT_TRUE(statusRow(waits.at(1)).ends_with("logon 6 SYSOP AT THE CONSOLE"))
      << statusRow(waits.at(1));
}

// Every key but a search reads no more than a page and the bounded look-back, however large
// the log: here 100 million records, nearly all of them a hole of NULs.
TEST(ViewMode, KeysReadTheSameOnALogOfAnySize) {
  ViewHarness view;
  FakeFileSystem::File& log = view.files.callers();
  log.hole = 100'000'000ULL * kRecordLength;
  log.bytes = sessionsLog(3, 9);
  std::vector<std::uint64_t> readAtWait;
  const std::vector<std::vector<KeyValue>> steps = {
      {kHome}, {kPageDown}, {kEnd}, {kPageUp}, typed("g50000000"), {kDown}, {kUp}, {"i"}};
  for (const std::vector<KeyValue>& keys : steps) {
    for (const KeyValue& key : keys)
      view.terminal.type(key);
    view.terminal.look([&] { readAtWait.push_back(view.files.bytesRead()); });
  }
  view.run();

  ASSERT_EQ(readAtWait.size(), steps.size());
  std::uint64_t before = 0;
  for (std::size_t step = 0; step < steps.size(); ++step) {
    EXPECT_LE(readAtWait[step] - before, 2 * RecordReader::kBlockBytes) << "step " << step;
    before = readAtWait[step];
  }
}

struct SearchCase {
  const char* name;
  std::vector<KeyValue> keys;
  long long current;   // where the searches leave the current record
  std::string status;  // what the status row then begins with; empty: the usual facts
  RecordMatcher::Case letterCase = RecordMatcher::Case::exact;
};

std::ostream& operator<<(std::ostream& out, const SearchCase& c) {
  return out << c.name;
}

std::vector<KeyValue> join(std::initializer_list<std::vector<KeyValue>> parts) {
  std::vector<KeyValue> all;
  for (const std::vector<KeyValue>& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

class ViewSearches : public testing::TestWithParam<SearchCase> {};

// `/` finds the next older record holding the text, `?` the next newer, `n` again the same way,
// `N` the other way; at the end of the log the search says so and the view stays; `i` and -i
// ignore the case of the letters A-Z.
TEST_P(ViewSearches, FindTheNextRecordHoldingTheText) {
  const SearchCase& c = GetParam();
  ViewHarness view;
  view.searchCase = c.letterCase;
  view.files.callers().bytes =
      callerLog(100, {{20, "VSCAN9.EXE"}, {50, "vscan9.exe"}, {70, "VSCAN9.EXE"}});
  view.keysThenLook(c.keys);
  view.run();
  const Canvas& screen = view.last();
  EXPECT_EQ(currentRecords(screen), std::vector<long long>{c.current});
  if (c.status.empty()) {
    EXPECT_NE(statusRow(screen).find("/100 \xB3 logon"), std::string::npos) << statusRow(screen);
  } else {
    EXPECT_EQ(statusRow(screen), c.status);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Searches, ViewSearches,
    testing::Values(
        SearchCase{"SlashFindsTheNextOlder", typed("/VSCAN9.EXE"), 70, ""},
        SearchCase{"NRepeatsTheSameWay", join({typed("/VSCAN9.EXE"), {"n"}}), 20, ""},
        SearchCase{"NoOlderOneSaysSoAndStays", join({typed("/VSCAN9.EXE"), {"n", "n"}}), 20,
                   " No older record holds \"VSCAN9.EXE\""},
        SearchCase{"CapitalNGoesTheOtherWay", join({typed("/VSCAN9.EXE"), {"n", "N"}}), 70, ""},
        SearchCase{"QuestionMarkFindsTheNextNewer", join({{kEnd}, typed("?VSCAN9")}), 20, ""},
        SearchCase{"QuestionMarkThenN", join({{kEnd}, typed("?VSCAN9"), {"n"}}), 70, ""},
        SearchCase{"NoNewerOneAtTheNewest", typed("?VSCAN9"), 100,
                   " No newer record holds \"VSCAN9\""},
        SearchCase{"NothingAnywhere", join({{kDown}, typed("/NOSUCH.ZIP")}), 99,
                   " No older record holds \"NOSUCH.ZIP\""},
        SearchCase{"TheCaseIgnoredFromTheCommandLine", join({typed("/VSCAN9.EXE"), {"n"}}), 50, "",
                   RecordMatcher::Case::ignored},
        SearchCase{"IToggles", join({{"i"}, typed("/vscan9.exe"), {"n"}}), 50, ""},
        SearchCase{
            "IToggledTellsHowSearchesGo", {"i"}, 100, " Searches ignore the case of letters"},
        SearchCase{"IToggledBackAppliesToTheSearchMade",
                   join({{"i"}, typed("/VSCAN9.EXE"), {"i", "n"}}), 20, ""},
        SearchCase{"AnEmptyTextSearchesAgainTheNewWay",
                   join({typed("/VSCAN9.EXE"), {"n"}, typed("?")}), 70, ""},
        SearchCase{"NOrNBeforeAnySearch", {"n"}, 100, " No search yet: / or ? and a text first"},
        SearchCase{"EscLeavesThePromptUnsearched", {"/", "V", kEsc}, 100, ""},
        SearchCase{"BackspaceOnAnEmptyPromptLeavesIt",
                   {"/", "V", KeyValue(1, key::kBackspace), KeyValue(1, key::kBackspace)},
                   100,
                   ""},
        SearchCase{"TheTextEditedInThePrompt",
                   join({{"/", "S", "C", "A", "X", KeyValue(1, key::kBackspace), "N", kHome, "V",
                          extendedKey(scan::kEnd)},
                         typed("9.EXE")}),
                   70, ""}),
    CaseName());

// Every place the search text stands on the screen is drawn in yellow, on the current record as
// on the others, and nothing else is.
TEST(ViewMode, MatchesOnTheScreenInYellow) {
  ViewHarness view;
  view.files.callers().bytes = callerLog(30, {{10, "X.ZIP X.ZIP"}, {20, "aX.ZIPx"}});
  view.keysThenLook(typed("/X.ZIP"));
  view.run();
  const Canvas& screen = view.last();
  ASSERT_EQ(currentRecords(screen), std::vector<long long>{20});
  for (int row = 1; row < screen.rows(); ++row) {
    const long long number = rowNumber(screen, row);
    const std::string text = canvasRow(screen, row);
    const bool current = number == 20;
    for (int column = 1; column <= screen.columns(); ++column) {
      const auto at = static_cast<std::size_t>(column - 1);
      bool inMatch = false;
      for (std::size_t start = text.find("X.ZIP"); start != std::string::npos;
           start = text.find("X.ZIP", start + 1))
        inMatch = inMatch || (at >= start && at < start + 5);
      const std::uint8_t want = inMatch ? (current ? view_look::kCurrentMatch : view_look::kMatch)
                                        : (current ? view_look::kCurrent : view_look::kText);
      ASSERT_EQ(screen.cell(row, column).attribute, want)
          << "record " << number << ", column " << column;
    }
  }
}

// A search through more than a block of records looks at the keys between blocks: Esc or
// Ctrl-C stop it where it is and the view stays, q stops it and quits, any other key is kept
// and acted on after it.
TEST(ViewMode, KeysDuringALongSearchStopItOrWaitForIt) {
  const auto viewOfAHole = [] {
    auto view = std::make_unique<ViewHarness>();
    view->files.callers().hole = 20'000ULL * kRecordLength;
    view->files.callers().bytes = callerLog(10);
    return view;
  };
  for (const KeyValue& stop : {kEsc, KeyValue(1, key::kCtrlC)}) {
    auto view = viewOfAHole();
    view->terminal.typeText("/NOSUCH");
    view->terminal.type(kEnter);
    view->keysThenLook({kDown, stop});
    view->run();
    const Canvas& screen = view->last();
    EXPECT_EQ(statusRow(screen), " Stopped at record 19946");
    EXPECT_EQ(currentRecords(screen), std::vector<long long>{20'010});
  }
  {
    auto view = viewOfAHole();
    view->terminal.typeText("/NOSUCH");
    view->terminal.type(kEnter);
    view->terminal.type({kDown, "q", "x"});
    view->run();
    EXPECT_TRUE(view->terminal.canvasWaits().empty());
    EXPECT_EQ(view->terminal.keysLeft(), 2u) << "x and the harness's q are never read";
  }
  auto view = viewOfAHole();
  view->terminal.typeText("/NOSUCH");
  view->terminal.type(kEnter);
  view->keysThenLook({kDown, kDown});
  view->run();
  EXPECT_EQ(currentRecords(view->last()), std::vector<long long>{20'008});
  EXPECT_EQ(view->terminal.canvasWaits().size(), 1u);
}

// A terminal whose clock moves on 50 ms each time it is read, and which keeps the status row of
// every canvas presented.
class TickingTerminal : public ScriptedTerminal {
public:
  Clock::time_point now() override {
    advance(std::chrono::milliseconds(50));
    return ScriptedTerminal::now();
  }
  void presentCanvas(const Canvas& canvas) override {
    statuses.push_back(statusRow(canvas));
    ScriptedTerminal::presentCanvas(canvas);
  }
  std::vector<std::string> statuses;
};

// A search that takes long says on the status row how far it has come, and no more once it
// has found the record.
TEST(ViewMode, ALongSearchSaysHowFarItHasCome) {
  FakeFileSystem files;
  files.callers().hole = 50'000ULL * kRecordLength;
  files.callers().bytes = callerLog(10, {{5, "HIT"}}) + callerLog(10);
  TickingTerminal terminal;
  terminal.type(kEnd);
  typeAll(terminal, typed("?HIT"));
  terminal.look();
  terminal.type("q");
  Display display(terminal);
  ViewMode mode(display, files, NamedLog::open(files, FakeFileSystem::callersPath()),
                RecordMatcher::Case::exact);
  mode.run();
  EXPECT_EQ(mode.current(), 50'005);
  EXPECT_NE(std::find_if(terminal.statuses.begin(), terminal.statuses.end(),
                         [](const std::string& status) {
                           return status.starts_with(" Looking at record ") &&
                                  status.ends_with("... (Esc stops)");
                         }),
            terminal.statuses.end());
  EXPECT_NE(statusRow(terminal.lastCanvasWait()).find("logon 50005 CALLER 00005"),
            std::string::npos)
      << statusRow(terminal.lastCanvasWait());
}

struct DateCase {
  const char* name;
  std::string date;
  long long logon;  // 0: none
};

// `d` goes to the newest session on or before the date: by binary search where the dates grow
// with the record number, reading a few probes of the log, not the log.
TEST(ViewMode, DateGoesToTheNewestSessionOnOrBefore) {
  // Twelve sessions a day, 1 March to 30 March, of 50 records each: session s begins at record
  // (s - 1) * 50 + 1.
  const std::string log = sessionsLog(360, 49);
  const std::vector<DateCase> cases = {
      {"aDayInTheMiddle", "1987-03-20", 239 * 50 + 1},
      {"theHostsForm", "03-20-87", 239 * 50 + 1},
      {"theFirstDay", "1987-03-01", 11 * 50 + 1},
      {"afterTheLastDay", "1999-12-31", 359 * 50 + 1},
      {"beforeTheFirstDay", "1987-02-28", 0},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.name);
    ViewHarness view;
    view.files.callers().bytes = log;
    view.keysThenLook({kDown});
    std::uint64_t before = 0;
    view.terminal.type("d");
    view.terminal.typeText(c.date);
    view.terminal.look([&] { before = view.files.bytesRead(); });
    view.terminal.type(kEnter);
    std::uint64_t after = 0;
    view.terminal.look([&] { after = view.files.bytesRead(); });
    view.run();
    const Canvas& screen = view.last();
    if (c.logon == 0) {
      EXPECT_EQ(statusRow(screen),
                " No session on or before " + (c.date[4] == '-' ? c.date : "1987-02-28"));
      EXPECT_EQ(currentRecords(screen), std::vector<long long>{17'999});
    } else {
      EXPECT_EQ(currentRecords(screen), std::vector<long long>{c.logon});
    }
    EXPECT_LT(after - before, log.size() / 10) << "a binary search reads a few probes";
  }
}

// A last session longer than a probe reaches (no logon record among the newest records) leaves
// the binary search as it is: a few probes of up to a session each, not a scan.
TEST(ViewMode, DateBelowALongLastSessionIsStillABinarySearch) {
  std::string log = sessionsLog(360, 499);
  for (int a = 0; a < 5000; ++a)
    log += activityRecord("Read message " + std::to_string(a));
  ViewHarness view;
  view.files.callers().bytes = log;
  view.terminal.type("d");
  view.terminal.typeText("1987-03-20");
  std::uint64_t before = 0;
  view.terminal.look([&] { before = view.files.bytesRead(); });
  view.terminal.type(kEnter);
  std::uint64_t after = 0;
  view.terminal.look([&] { after = view.files.bytesRead(); });
  view.run();
  EXPECT_EQ(currentRecords(view.last()), std::vector<long long>{239 * 500 + 1});
  EXPECT_LT(after - before, log.size() / 4) << "a binary search reads a few probes";
}

// Where the dates do not grow with the record number, or no logon says a date, the binary search
// cannot be trusted and a scan from the newest record down decides; a date that is none says so.
TEST(ViewMode, DateWhereDatesDoNotGrowIsFoundByAScan) {
  std::string shuffled;
  const std::vector<std::string> days = {"03-05-87", "03-01-87", "03-09-87", "03-02-87",
                                         "03-07-87", "03-03-87", "03-08-87", "03-04-87"};
  for (std::size_t s = 0; s < 400; ++s) {
    shuffled += logonRecord("CALLER " + std::to_string(s + 1), days[s % days.size()]);
    shuffled += activityRecord("Logged off");
  }
  // A month of sessions, then an older log's session appended: the newest session on or before
  // any day after it is that one, though every probe of a binary search but the newest would
  // see dates that grow.
  const std::string olderAppended =
      sessionsLog(360, 49) + logonRecord("OLDER", "02-20-87") + activityRecord("Logged off");
  struct Case {
    std::string log;
    std::string date;
    long long current;
    std::string status;
  };
  const std::vector<Case> cases = {
      // The newest session on or before 2 March: session 396 of the 400, on 2 March.
      {shuffled, "1987-03-02", 791, ""},
      {olderAppended, "1987-03-20", 18'001, ""},
      {olderAppended, "1987-02-10", 18'002, " No session on or before 1987-02-10"},
      {shuffled, "1987-02-01", 800, " No session on or before 1987-02-01"},
      {callerLog(50) + std::string(10'000 * kRecordLength, '\0'), "1986-12-23", 50, ""},
      {std::string(20'000 * kRecordLength, ' '), "1987-03-02", 20'000,
       " No session on or before 1987-03-02"},
      {shuffled, "1987-02-30", 800, " Not a date: 1987-02-30 (YYYY-MM-DD or MM-DD-YY)"},
      {shuffled, "yesterday", 800, " Not a date: yesterday (YYYY-MM-DD or MM-DD-YY)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    ViewHarness view;
    view.files.callers().bytes = c.log;
    view.keysThenLook(join({{"d"}, typed(c.date)}));
    view.run();
    const Canvas& screen = view.last();
    EXPECT_EQ(currentRecords(screen), std::vector<long long>{c.current});
    if (!c.status.empty()) {
      EXPECT_EQ(statusRow(screen), c.status);
    }
  }
}

// Whatever the records hold, each takes one row and shows its 64 bytes as cells, no byte
// acting (no bell, no line end, no form feed), but a final CR LF, which is not drawn.
TEST(ViewMode, EveryShapeOfRecordOneRowItsBytesAsCells) {
  std::mt19937 random(22);
  std::array<int, kRecordShapes> weights;
  weights.fill(1);
  const std::string log = shapedLog(random, 3000, weights, 5);
  ViewHarness view;
  view.files.callers().bytes = log;
  view.terminal.look();
  for (int page = 0; page < 5; ++page)
    view.keysThenLook({kPageDown});
  view.keysThenLook(typed("g1234"));
  view.run();

  for (const Canvas& screen : view.terminal.canvasWaits()) {
    EXPECT_EQ(screen.bellCount(), 0u);
    for (int row = 1; row < screen.rows(); ++row) {
      const long long number = rowNumber(screen, row);
      ASSERT_GE(number, 1);
      std::string bytes = recordOf(log, number);
      if (bytes.ends_with("\r\n")) bytes.replace(62, 2, "  ");
      ASSERT_EQ(canvasRow(screen, row), std::to_string(number) + " " + bytes + "           ")
          << "record " << number;
    }
  }
}

// The canvas is the terminal's size, at least 80 x 25: a taller terminal shows more records at
// once, and after a resize the current record is still on the screen.
TEST(ViewMode, FillsTheTerminalAndFollowsItsResizes) {
  ViewHarness view;
  view.terminal.setSize(40, 132);
  view.files.callers().bytes = callerLog(1000);
  view.terminal.look();
  view.keysThenLook(keys({kDown}, 30));
  view.terminal.resize(25, 80);
  view.terminal.resize(24, 60);
  view.keysThenLook({kUp});
  view.terminal.resize(60, 100);
  view.run();

  const std::vector<Canvas>& waits = view.terminal.canvasWaits();
  ASSERT_EQ(waits.size(), 6u);
  const struct {
    int rows;
    int columns;
    long long top;
    long long current;
  } expected[] = {{40, 132, 1000, 1000}, {40, 132, 1000, 970}, {25, 80, 993, 970},
                  {25, 80, 993, 970},    {25, 80, 993, 971},   {60, 100, 993, 971}};
  for (std::size_t at = 0; at < waits.size(); ++at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(waits[at].rows(), expected[at].rows);
    EXPECT_EQ(waits[at].columns(), expected[at].columns);
    EXPECT_EQ(rowNumber(waits[at], 1), expected[at].top);
    EXPECT_EQ(currentRecords(waits[at]), std::vector<long long>{expected[at].current});
  }
  EXPECT_EQ(rowNumber(waits[5], 59), 935);
  EXPECT_EQ(statusRow(waits[5]).substr(0, 23), " CALLERS \xB3 935-993/1000");
}

// The log is read as it is whenever the view moves or is drawn: records the host appends show
// in the count, a log cut below the current record leaves its newest record current, an empty
// log says so, and no key fails on it.
TEST(ViewMode, ALogThatGrowsOrShrinksWhileShown) {
  ViewHarness view;
  FakeFileSystem::File& log = view.files.callers();
  log.bytes = callerLog(100);
  view.keysThenLook(typed("g90"));
  // Each change while the program waits shows at the next wait.
  view.terminal.look([&] { log.bytes = callerLog(150); });
  view.terminal.look();
  view.terminal.type(kHome);
  view.terminal.look([&] { log.bytes = callerLog(40); });
  view.terminal.look([&] { log.bytes.clear(); });
  view.terminal.look();
  view.terminal.type(kDown);
  view.keysThenLook(
      join({{kPageUp, kEnd, "l", "n"}, typed("/X"), typed("g1"), typed("d1987-01-01")}));
  view.terminal.look([&] { log.bytes = callerLog(3) + "PARTIAL"; });
  view.terminal.look();
  view.run();

  const std::vector<Canvas>& waits = view.terminal.canvasWaits();
  ASSERT_EQ(waits.size(), 9u);
  EXPECT_NE(statusRow(waits[0]).find("77-100/100"), std::string::npos) << statusRow(waits[0]);
  EXPECT_NE(statusRow(waits[2]).find("77-100/150"), std::string::npos) << statusRow(waits[2]);
  EXPECT_EQ(currentRecords(waits[2]), std::vector<long long>{90});
  EXPECT_EQ(currentRecords(waits[3]), std::vector<long long>{150});
  EXPECT_EQ(currentRecords(waits[4]), std::vector<long long>{40});
  EXPECT_EQ(rowNumbers(waits[4]), descending(40, 17));
  EXPECT_EQ(trimmedCanvasRow(waits[5], 1), " The log holds no records.");
  EXPECT_EQ(statusRow(waits[5]), " CALLERS \xB3 no records");
  EXPECT_EQ(currentRecords(waits[7]), std::vector<long long>{});
  EXPECT_EQ(currentRecords(waits[8]), std::vector<long long>{4});
  EXPECT_EQ(canvasRow(waits[8], 1).substr(0, 9), "4 PARTIAL");
}

// A record that cannot be read (a bad sector) shows why in its row; the records around it show
// as they are, and the view goes on.
TEST(ViewMode, AnUnreadableRecordSaysSoInItsRow) {
  ViewHarness view;
  view.files.callers().bytes = callerLog(100);
  view.files.badBytes(95 * kRecordLength + 10, 95 * kRecordLength + 11);  // in record 96
  view.terminal.look();
  view.keysThenLook({kPageDown});
  view.run();
  const Canvas& first = view.terminal.canvasWaits().at(0);
  EXPECT_EQ(trimmedCanvasRow(first, 5), " 96 (cannot be read: Input/output error)");
  EXPECT_EQ(canvasRow(first, 4).substr(0, 4 + 64), " 97 " + recordOf(callerLog(100), 97));
  EXPECT_EQ(canvasRow(first, 6).substr(0, 4 + 64), " 95 " + recordOf(callerLog(100), 95));
  EXPECT_EQ(rowNumbers(view.last()), descending(76, 53));
}

// h and F1 show every key until any key, which does nothing else; Esc, q, Q and Ctrl-C quit
// and close the log.
TEST(ViewMode, HelpAndQuit) {
  for (const KeyValue& help : {KeyValue("h"), extendedKey(scan::kF1)}) {
    ViewHarness view;
    view.files.callers().bytes = callerLog(100);
    view.keysThenLook({help});
    view.keysThenLook({kEsc});
    view.run();
    const std::vector<Canvas>& waits = view.terminal.canvasWaits();
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(trimmedCanvasRow(waits[0], 2), "  Quarrymark viewer: the keys");
    EXPECT_EQ(trimmedCanvasRow(waits[0], 7), "    g NUMBER Enter   go to record NUMBER");
    EXPECT_EQ(statusRow(waits[0]), " Press any key to go back to the log.");
    EXPECT_EQ(rowNumber(waits[1], 1), 100);
    EXPECT_EQ(currentRecords(waits[1]), std::vector<long long>{100});
  }
  for (const KeyValue& quit : {kEsc, KeyValue("q"), KeyValue("Q"), KeyValue(1, key::kCtrlC)}) {
    ViewHarness view;
    view.files.callers().bytes = callerLog(10);
    view.terminal.type(quit);
    view.terminal.type("x");  // never read
    view.run();
    EXPECT_EQ(view.terminal.keysLeft(), 2u);
    EXPECT_EQ(view.files.openHandles(), 0u);
  }
}

// Keys that are none of the viewer's ring the bell and change nothing.
TEST(ViewMode, OtherKeysRingTheBell) {
  ViewHarness view;
  view.files.callers().bytes = callerLog(100);
  view.keysThenLook({"x", extendedKey(scan::kF1 + 1), extendedKey(scan::kInsert), "\t"});
  view.run();
  EXPECT_EQ(view.last().bellCount(), 4u);
  EXPECT_EQ(currentRecords(view.last()), std::vector<long long>{100});
}

// F shows the newest records as the host appends them, whatever becomes of the log (cut, or a
// new file under its name), until any key, which does nothing else.
TEST(ViewMode, FollowShowsTheNewestRecordsUntilAnyKey) {
  ViewHarness view;
  FakeFileSystem::File& log = view.files.callers();
  log.bytes = callerLog(100);
  const auto meanwhile = [&view](const std::function<void()>& change) {
    view.terminal.look([&view, change] {
      change();
      view.files.noteChange();
    });
  };
  view.keysThenLook(join({typed("g10"), {"F"}}));
  meanwhile([&] { log.bytes = callerLog(103); });
  view.terminal.look();
  meanwhile([&] { log.bytes = callerLog(50); });
  view.terminal.look();
  meanwhile([&] { view.files.replace(FakeFileSystem::callersPath()).bytes = callerLog(7); });
  view.terminal.look();
  view.keysThenLook({"q"});
  view.keysThenLook({kDown});
  view.run();

  const std::vector<Canvas>& waits = view.terminal.canvasWaits();
  ASSERT_EQ(waits.size(), 9u);
  EXPECT_TRUE(statusRow(waits[0]).starts_with(" Following (any key stops) \xB3 77-100/100"))
      << statusRow(waits[0]);
  EXPECT_EQ(currentRecords(waits[0]), std::vector<long long>{100});
  EXPECT_EQ(currentRecords(waits[2]), std::vector<long long>{103});
  EXPECT_EQ(rowNumber(waits[2], 1), 103);
  EXPECT_EQ(currentRecords(waits[4]), std::vector<long long>{50});
  EXPECT_TRUE(statusRow(waits[4]).starts_with(" Following the log, cut to 50"))
      << statusRow(waits[4]);
  EXPECT_EQ(rowNumbers(waits[6]).front(), 7);
  EXPECT_TRUE(statusRow(waits[6]).starts_with(" Following a new log under the name"))
      << statusRow(waits[6]);
  // q stops the following and nothing else; Down then moves as ever.
  EXPECT_TRUE(statusRow(waits[7]).starts_with(" CALLERS \xB3 1-7/7")) << statusRow(waits[7]);
  EXPECT_EQ(currentRecords(waits[8]), std::vector<long long>{6});
  EXPECT_EQ(view.files.openHandles(), 0u);
}

// The status row fitted to its width: the log's name gives way first, keeping its end, then goes;
// what is left is cut at the row's end.
TEST(ViewMode, StatusRowFitsItsWidth) {
  SessionStart judy{SessionStart::Kind::logon, 2388, logonRecord("JUDY MEYER", "03-20-87", "08:05"),
                    0};
  const std::string records = "2378-2401/3000 \xB3 logon 2388 JUDY MEYER 1987-03-20 08:05";
  struct Case {
    StatusFacts facts;
    int width;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"sample/CALLERS", 2378, 2401, 3000, judy, ""}, 80, " sample/CALLERS \xB3 " + records},
      {{"/var/rbbs/archive/1987/CALLERS", 2378, 2401, 3000, judy, ""},
       80,
       " ...chive/1987/CALLERS \xB3 " + records},
      {{"sample/CALLERS", 2378, 2401, 3000, judy, "Following (any key stops)"},
       80,
       " Following (any key stops) \xB3 " + records.substr(0, 51)},
      {{"a\x1b[2Jb", 1, 5, 5, {}, ""}, 40, " a?[2Jb \xB3 1-5/5 \xB3 before the first logon"},
      {{"CALLERS", 0, 0, 0, {}, ""}, 30, " CALLERS \xB3 no records"},
      {{"CALLERS", 1, 24, 9000, {SessionStart::Kind::furtherBack, 0, {}, 0}, ""},
       80,
       " CALLERS \xB3 1-24/9000 \xB3 logon more than 4096 records down (l)"},
  };
  for (const Case& c : cases) {
    std::string want = c.text;
    want.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(statusText(c.facts, c.width), want);
  }
}

}  // namespace
}  // namespace qm::test
