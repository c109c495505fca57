#include "console/RecordListing.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "ScreenText.h"
#include "ShapedLogs.h"
#include "console/Attribute.h"
#include "console/Printer.h"

namespace qm {
namespace {

struct LogCase {
  const char* name;
  // text, crlf, nul, formFeed, randomBytes, fewActing, wide, offBottomRow
  std::array<int, test::kRecordShapes> weights;
  std::size_t longestRun;
};

const LogCase kLogs[] = {
    {"text", {1, 0, 0, 0, 0, 0, 0, 0}, 300},
    {"CR LF", {0, 1, 0, 0, 0, 0, 0, 0}, 300},
    {"NUL", {0, 0, 1, 0, 0, 0, 0, 0}, 300},
    {"form feed and bell", {0, 0, 0, 1, 0, 0, 0, 0}, 300},
    {"random bytes", {0, 0, 0, 0, 1, 0, 0, 0}, 300},
    {"runs of every shape", {4, 2, 2, 1, 1, 1, 2, 1}, 60},
    {"text with a few acting bytes", {12, 0, 0, 0, 0, 1, 2, 0}, 8},
    {"text, now and then off the bottom row", {20, 0, 0, 0, 0, 0, 0, 1}, 30},
    {"text, off the bottom row every few records", {6, 0, 0, 0, 0, 0, 0, 1}, 6},
    {"wide text, now and then off the bottom row", {0, 0, 0, 0, 0, 0, 20, 1}, 30},
    {"records one by one of every shape", {1, 1, 1, 1, 1, 1, 1, 1}, 1},
};

Screen searchScreen() {
  Screen screen;
  screen.setAttribute(attribute::make(color::kBrightWhite, color::kBlue));
  screen.clear();
  return screen;
}

// Lists `log` in runs of random lengths, from its last record down, and compares the screen with
// the one of printing every record line after most runs (lines stay held across the others) and
// at the end.
void expectListedAsPrinted(const std::string& log, std::int64_t firstNumber, simd::Level level,
                           std::mt19937& random) {
  Screen listed = searchScreen();
  Screen printed = searchScreen();
  RecordListing listing(level);
  std::uniform_int_distribution<std::size_t> runLength(1, 300);
  std::uniform_int_distribution<int> lookNow(0, 3);
  std::size_t end = log.size() / kRecordLength;
  while (end > 0) {
    const std::size_t begin = end - std::min(end, runLength(random));
    const RecordRun run{log.data() + begin * kRecordLength, end - begin,
                        firstNumber + static_cast<std::int64_t>(begin)};
    listing.list(listed, run);
    for (std::size_t index = run.count; index > 0; --index)
      printRecordLine(printed, run.line(index - 1));
    end = begin;
    if (end == 0 || lookNow(random) != 0) {
      listing.draw(listed);
      const std::string difference = test::screenDifference(printed, listed);
      ASSERT_EQ(difference, "") << "with records " << begin << " and above listed";
    }
  }
}

// The listing leaves out lines that would scroll away unseen or be cleared; whenever the screen
// is looked at, on every path the processor offers, it must be the screen of printing them all.
TEST(RecordListing, ShowsWhatPrintingEveryLineShows) {
  for (const simd::Level level : simd::availableLevels()) {
    for (const LogCase& log : kLogs) {
      for (const std::int64_t firstNumber : {1, 99'000}) {
        SCOPED_TRACE(testing::Message() << simd::nameOf(level) << ", " << log.name
                                        << ", numbered from " << firstNumber);
        std::mt19937 random(static_cast<unsigned>(firstNumber) + 1987);
        const std::string bytes = test::shapedLog(random, 12'000, log.weights, log.longestRun);
        expectListedAsPrinted(bytes, firstNumber, level, random);
      }
    }
  }
}

// The bells of lines that are never drawn still ring, once each.
TEST(RecordListing, LinesLeftOutRingTheirBells) {
  std::string bellsThenClear;
  for (int n = 0; n < 100; ++n)
    bellsThenClear += std::string(60, 'A') + "\a\a\a\a";
  bellsThenClear += std::string(63, 'B') + "\f";
  for (int n = 0; n < 50; ++n)
    bellsThenClear += "\a" + std::string(63, 'C');
  for (const simd::Level level : simd::availableLevels()) {
    SCOPED_TRACE(simd::nameOf(level));
    Screen screen = searchScreen();
    RecordListing listing(level);
    listing.list(screen, {bellsThenClear.data(), bellsThenClear.size() / 64, 1});
    listing.draw(screen);
    EXPECT_EQ(screen.bellCount(), 50u + 400u);
  }
}

}  // namespace
}  // namespace qm
