#include <gtest/gtest.h>

#include <random>

#include "AppHarness.h"
#include "app/RecordMatcher.h"
#include "console/Printer.h"

namespace qm::test {
namespace {

// A log of `count` records: plain text, some with bytes that act on the screen (bell, tab,
// new lines, clear, cursor moves, NUL), some holding the search text; maybe a partial tail.
std::string mixedLog(std::mt19937& random, int count, bool partialTail) {
  static constexpr char kActing[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31, 0, 1};
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<int> printable(32, 255);
  std::uniform_int_distribution<int> position(0, 63);
  std::string log;
  for (int n = 1; n <= count; ++n) {
    std::string rec(kRecordLength, ' ');
    for (char& c : rec)
      c = static_cast<char>(printable(random));
    const int k = kind(random);
    if (k < 3) rec[static_cast<std::size_t>(position(random))] = kActing[k * 4 % sizeof kActing];
    if (k >= 3 && k < 6)
      rec[static_cast<std::size_t>(position(random))] = kActing[k % sizeof kActing];
    if (k == 99) rec.replace(static_cast<std::size_t>(position(random)) % 61, 3, "HIT");
    log += rec;
  }
  if (partialTail) log += "TAIL";
  return log;
}

// The listing as the rules describe it, line by line, with the screen kept at every stop.
std::vector<Screen> referenceListing(const std::string& log, const std::string& searchText) {
  std::vector<Screen> stops;
  Screen screen;
  screen.setAttribute(0x1F);
  screen.clear();
  const auto records = static_cast<RecordNumber>((log.size() + kRecordLength - 1) / kRecordLength);
  for (RecordNumber n = records; n >= 1; --n) {
    std::string rec = log.substr(static_cast<std::size_t>(n - 1) * kRecordLength, kRecordLength);
    rec.resize(kRecordLength, '\0');
    printNumber(screen, static_cast<double>(n));
    if (screen.column() <= 7) tabToColumn(screen, 7);
    if (RecordMatcher(searchText).matches(rec)) {
      screen.setAttribute(0x1E);
      printTextLine(screen, rec);
      screen.setAttribute(0x1F);
      stops.push_back(screen);
    } else {
      printTextLine(screen, rec);
    }
  }
  stops.push_back(screen);
  return stops;
}

void expectSameScreen(const Screen& want, const Screen& got) {
  EXPECT_EQ(want.row(), got.row());
  EXPECT_EQ(want.column(), got.column());
  EXPECT_EQ(want.attribute(), got.attribute());
  EXPECT_EQ(want.bellCount(), got.bellCount());
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(want.cell(row, column), got.cell(row, column))
          << "row " << row << " column " << column;
    }
  }
}

// The listing skips drawing lines that would scroll away unseen; every screen the operator can
// see must still be exactly the one of drawing them all.
TEST(SearchListing, EveryStopShowsTheScreenOfPrintingEveryLine) {
  std::mt19937 random(1987);
  for (const int count : {1, 23, 24, 25, 100, 5000, 10050}) {
    for (const bool partialTail : {false, true}) {
      SCOPED_TRACE(testing::Message() << count << " records, partial tail " << partialTail);
      const std::string log = mixedLog(random, count, partialTail);
      const std::vector<Screen> want = referenceListing(log, "HIT");

      AppHarness app;
      app.files.setCallers(log);
      app.terminal.type("1");
      app.terminal.typeText("HIT");
      app.terminal.type(KeyValue(1, key::kEnter));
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
        expectSameScreen(want[stop], waits[stop]);
      }
    }
  }
}

}  // namespace
}  // namespace qm::test
