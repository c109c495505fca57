#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "AppHarness.h"
#include "ShapedLogs.h"
#include "app/FailurePath.h"
#include "app/FileErrors.h"
#include "app/RecordMatcher.h"
#include "console/Attribute.h"
#include "console/Failure.h"

namespace qm::test {
namespace {

// Below 32, yet shown as glyphs.
constexpr char kInert[] = {0, 1, 8, 27};

std::string plainRecord(std::mt19937& random) {
  return shapedRecord(RecordShape::text, random);
}

// A log of `count` records: plain text, some with bytes that act on the screen (bell, tab,
// new lines, clear, cursor moves, NUL), some holding the search text; maybe a partial tail.
std::string mixedLog(std::mt19937& random, int count, bool partialTail) {
  static constexpr char kSome[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31, 0, 1};
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> position(0, 63);
  std::string log;
  for (int n = 1; n <= count; ++n) {
    std::string rec = plainRecord(random);
    const auto k = static_cast<std::size_t>(kind(random));
    if (k < 3) rec[static_cast<std::size_t>(position(random))] = kSome[k * 4 % sizeof kSome];
    if (k >= 3 && k < 6) rec[static_cast<std::size_t>(position(random))] = kSome[k % sizeof kSome];
    if (k == 99) rec.replace(static_cast<std::size_t>(position(random)) % 61, 3, "HIT");
    log += rec;
  }
  if (partialTail) log += "TAIL";
  return log;
}

// Text pushed past column 70 by a tab.
std::string wideRecord(std::mt19937& random) {
  std::string rec = plainRecord(random);
  rec[std::uniform_int_distribution<std::size_t>(0, kRecordLength - 1)(random)] = '\t';
  return rec;
}

// In listing order (newest first): `byte` at every position of a record, each such record after
// a few whose text reaches past column 70, and before a run of plain ones long enough to scroll
// the window or not, and a match to stop at.
std::string byteInEveryPosition(std::mt19937& random, char byte) {
  std::uniform_int_distribution<int> wide(0, 3);
  std::uniform_int_distribution<int> run(0, 60);
  const std::string stop = record("HIT");
  std::vector<std::string> newestFirst;
  for (std::size_t position = 0; position < kRecordLength; ++position) {
    for (int n = wide(random); n > 0; --n)
      newestFirst.push_back(wideRecord(random));
    std::string rec = plainRecord(random);
    rec[position] = byte;
    newestFirst.push_back(rec);
    for (int plain = run(random); plain > 0; --plain)
      newestFirst.push_back(plainRecord(random));
    newestFirst.push_back(stop);
  }
  std::reverse(newestFirst.begin(), newestFirst.end());
  std::string log;
  for (const std::string& rec : newestFirst)
    log += rec;
  return log;
}

// Random records of every density of control bytes, runs of plain ones of every length between
// them: bytes of any value, text pushed past column 70 by tabs and cursor moves, the cursor sent
// up, home or back a row, glyphs below 32, matches.
std::string fuzzedLog(std::mt19937& random) {
  static constexpr char kWidening[] = {9, 28};
  static constexpr char kCursorMoves[] = {10, 11, 12, 13, 29, 30, 31};
  std::uniform_int_distribution<int> count(1, 1500);
  std::uniform_int_distribution<int> oneIn(1, 3);
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<int> several(1, 9);
  std::uniform_int_distribution<int> position(0, 63);
  std::uniform_int_distribution<int> anyByte(0, 255);
  const auto pick = [&](const auto& bytes) {
    return bytes[std::uniform_int_distribution<std::size_t>(0, std::size(bytes) - 1)(random)];
  };
  const auto put = [&](std::string& rec, char byte) {
    rec[static_cast<std::size_t>(position(random))] = byte;
  };
  // Bursts of records that are special one in `oneIn`, then a run of plain ones.
  std::uniform_int_distribution<int> burst(1, 8);
  std::uniform_int_distribution<int> plainRun(0, 80);
  std::string log;
  std::uniform_int_distribution<int> special(1, oneIn(random));
  int burstLeft = 0;
  int plainLeft = 0;
  for (int n = count(random); n > 0; --n) {
    if (burstLeft == 0 && plainLeft == 0) {
      burstLeft = burst(random);
      plainLeft = plainRun(random);
    }
    std::string rec = plainRecord(random);
    bool isSpecial = false;
    if (burstLeft > 0) {
      --burstLeft;
      isSpecial = special(random) == 1;
    } else {
      --plainLeft;
    }
    if (isSpecial) {
      switch (kind(random)) {
        case 0:
          for (char& c : rec)
            c = static_cast<char>(anyByte(random));
          break;
        case 1:
          for (int i = several(random); i > 0; --i)
            put(rec, pick(kActing));
          break;
        case 2:
          for (int i = several(random); i > 0; --i)
            put(rec, pick(kWidening));
          break;
        case 3:
          put(rec, pick(kCursorMoves));
          break;
        case 4:
          put(rec, pick(kInert));
          break;
        default:
          rec.replace(static_cast<std::size_t>(position(random)) % 62, 3, "HIT");
          break;
      }
    }
    log += rec;
  }
  if (special(random) == 1) log += std::string(static_cast<std::size_t>(position(random) + 1), 'T');
  return log;
}

// The log listed by printing every record line, as a user would see it: the screen at every stop
// and at the end (or, with `failingRecord`, at the failure's key wait when reading that record
// fails).
std::vector<Screen> referenceListing(const std::string& log, const std::string& searchText,
                                     RecordNumber failingRecord = 0) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.setColor(color::kBrightWhite, color::kBlue);
  console.clearScreen();
  std::vector<Screen> stops;
  const RecordMatcher matcher(searchText);
  const auto records = static_cast<RecordNumber>((log.size() + kRecordLength - 1) / kRecordLength);
  for (RecordNumber n = records; n >= 1; --n) {
    if (n == failingRecord) {
      console.printLine(failureLine(message::kDeviceIoError, site::kFileFetch));
      console.printLine();
      console.print("Hit any key to return to system");
      break;
    }
    std::string rec = log.substr(static_cast<std::size_t>(n - 1) * kRecordLength, kRecordLength);
    rec.resize(kRecordLength, '\0');
    console.printRecordNumber(n);
    if (matcher.matches(rec)) {
      console.setColor(color::kYellow, color::kBlue);
      console.printLine(rec);
      console.setColor(color::kBrightWhite, color::kBlue);
      stops.push_back(console.screen());
    } else {
      console.printLine(rec);
    }
  }
  stops.push_back(console.screen());
  return stops;
}

// Fails the test at the first difference; false then.
bool expectSameScreen(const Screen& want, const Screen& got) {
  const std::string difference = screenDifference(want, got);
  EXPECT_EQ(difference, "");
  return difference.empty();
}

// Searches `log` for "HIT", going on at every stop, and compares each screen the operator sees
// with the one of printing every line.
void expectListingAsPrintingEveryLine(const std::string& log) {
  const std::vector<Screen> want = referenceListing(log, "HIT");
  AppHarness app;
  app.files.callers().bytes = log;
  app.typeSearch("HIT");
  for (std::size_t stop = 0; stop < want.size(); ++stop) {
    app.terminal.look();
    app.terminal.type(" ");
  }
  app.terminal.look();
  app.terminal.type("3");
  app.run();

  const auto& waits = app.terminal.waits();
  ASSERT_EQ(waits.size(), want.size() + 1);
  for (std::size_t stop = 0; stop < want.size(); ++stop) {
    SCOPED_TRACE(testing::Message() << "stop " << stop);
    if (!expectSameScreen(want[stop], waits[stop])) return;
  }
}

// The listing skips drawing lines that would scroll away unseen; every screen the operator can
// see must still be exactly the one of drawing them all.
TEST(SearchListing, EveryStopShowsTheScreenOfPrintingEveryLine) {
  std::mt19937 random(1987);
  for (const int count : {1, 23, 24, 25, 100, 5000, 10050}) {
    for (const bool partialTail : {false, true}) {
      SCOPED_TRACE(testing::Message() << count << " records, partial tail " << partialTail);
      expectListingAsPrintingEveryLine(mixedLog(random, count, partialTail));
    }
  }
}

// A record that moves the cursor off the window's bottom row: the lines after it overwrite rows
// and keep what stands beyond their column 70 until they scroll it away.
TEST(SearchListing, LinesAfterACursorMoveLeaveNoStaleText) {
  std::string log;
  for (int n = 0; n < 100; ++n)
    log += record("PLAIN CALLER");
  log += "\x0b" + std::string(63, ' ');
  for (int n = 0; n < 24; ++n)
    log += "A" + std::string(9, '\t') + std::string(8, 'Z') + std::string(46, '\a');
  {
    SCOPED_TRACE("home after text in columns 73 to 80");
    expectListingAsPrintingEveryLine(log);
  }
  std::mt19937 random(11);
  for (const char byte : kActing) {
    SCOPED_TRACE(testing::Message() << "byte " << int{byte} << " at each position");
    expectListingAsPrintingEveryLine(byteInEveryPosition(random, byte));
  }
}

// Logs of the shapes a host or a disk may leave, each over several blocks, with matches to stop
// at and a partial last record.
TEST(SearchListing, LogsOfEveryShapeListAsPrintingEveryLine) {
  struct LogCase {
    const char* name;
    // text, crlf, nul, formFeed, randomBytes, fewActing, wide, offBottomRow
    std::array<int, kRecordShapes> weights;
    std::size_t longestRun;
  };
  const LogCase cases[] = {
      {"CR LF", {0, 1, 0, 0, 0, 0, 0, 0}, 300},
      {"NUL", {0, 0, 1, 0, 0, 0, 0, 0}, 300},
      {"form feed and bell", {0, 0, 0, 1, 0, 0, 0, 0}, 300},
      {"random bytes", {0, 0, 0, 0, 1, 0, 0, 0}, 300},
      {"runs of every shape", {4, 2, 2, 1, 1, 1, 2, 1}, 100},
  };
  std::mt19937 random(64);
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectListingAsPrintingEveryLine(shapedLog(random, 9000, c.weights, c.longestRun, 700) +
                                     "TAIL");
  }
}

TEST(SearchListing, FuzzedLogsListAsPrintingEveryLine) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    expectListingAsPrintingEveryLine(fuzzedLog(random));
  }
}

// A bad sector in the middle of the listing: the failure's message stands below the records
// listed before it, as when every line is printed.
TEST(SearchListing, ReadFailureShowsBelowTheRecordsListedBeforeIt) {
  std::mt19937 random(5);
  const std::pair<std::string, RecordNumber> cases[] = {
      {callerLog(3000), 1500},
      {callerLog(40), 20},
      {mixedLog(random, 6000, false), 2222},
  };
  for (const auto& [log, failing] : cases) {
    SCOPED_TRACE(testing::Message() << "record " << failing << " of " << log.size() / 64);
    const Screen want = referenceListing(log, "NO SUCH TEXT", failing).back();
    AppHarness app;
    app.files.callers().bytes = log;
    const auto firstBad = static_cast<std::uint64_t>(failing - 1) * kRecordLength + 30;
    app.files.badBytes(firstBad, firstBad + 1);
    app.typeSearch("NO SUCH TEXT");
    app.terminal.look();
    app.terminal.type(" ");
    const ProgramOutcome outcome = app.run();

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.failure, "CALLERS: Input/output error");
    expectSameScreen(want, app.terminal.lastWait());
    EXPECT_EQ(app.files.openHandles(), 0u);
  }
}

// A terminal that goes away once the listing has moved past the first screenful: time passes
// with every clock reading, so the console presents the listing's progress as it goes, and from
// then on every present fails.
class TerminalLostInTheListing : public ScriptedTerminal {
public:
  Clock::time_point now() override {
    advance(std::chrono::milliseconds(10));
    return ScriptedTerminal::now();
  }
  void present(const Screen& screen) override {
    const std::string top = rowText(screen, 1, 1, 6);
    if (top.find_first_not_of(" 0123456789") == std::string::npos &&
        top.find_first_of("0123456789") != std::string::npos && std::stoi(top) < 4990) {
      ++losses;
      throw TerminalLost("the terminal was closed");
    }
    ScriptedTerminal::present(screen);
  }
  int losses = 0;
};

// The loss goes up to the caller through the listing (never through std::terminate), the log
// closed on the way; what the listing holds is drawn on the way out, but not shown again.
TEST(SearchListing, TerminalLostWhileTheListingIsShownLeavesTheListing) {
  FakeFileSystem files;
  files.callers().bytes = callerLog(5000);
  TerminalLostInTheListing terminal;
  terminal.type("1");
  terminal.typeText("NO SUCH TEXT");
  terminal.type(KeyValue(1, key::kEnter));
  Console console(terminal);
  EXPECT_THROW(runProgram(Session{.console = console, .fileSystem = files}), TerminalLost);
  EXPECT_EQ(terminal.losses, 1);
  EXPECT_EQ(files.openHandles(), 0u) << "the log is closed on the way out";
}

}  // namespace
}  // namespace qm::test
