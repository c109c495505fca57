#include "app/BrowseMode.h"

#include <algorithm>

#include "app/LeaveKey.h"
#include "console/Attribute.h"
#include "console/KeyValue.h"

namespace qm {
namespace {

// Steps added to the position as a page leaves it, 23 below the page's first record.
constexpr RecordNumber kPageUpStep = 46;
// A page that began at record 100 leaves the position at 77, so 24 more begins the next at 101 and
// 22 more at 99.
constexpr RecordNumber kLineUpStep = 24;
constexpr RecordNumber kLineDownStep = 22;
constexpr RecordNumber kFloor = 23;

constexpr int kUpArrow = 24;
constexpr int kDownArrow = 25;

}  // namespace

void BrowseMode::run() {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  OpenLog log(session_.fileSystem, session_.log);
  currentRecord_ = log.recordCount();

  showHelp();
  console_.waitKey();
  console_.clearScreen();

  for (;;) {
    const KeyValue key = console_.waitKey();
    log.readAfresh();
    if (isLeaveKey(key)) return;
    if (!isExtended(key) || !move(scanCodeOf(key), log.recordCount())) {
      console_.beep();
      continue;
    }
    showPage(log);
  }
}

void BrowseMode::showHelp() {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  console_.locate(4, 4);
  console_.tab(4);
  console_.printLine("Browse callers file with special keys");
  console_.locate(6, 4);
  for (const char* line : {"Esc  = quit", "Home = top of file", "End  = end of file",
                           "PgUp = previous 25 lines", "PgDn = next 25 lines"}) {
    console_.tab(7);
    console_.printLine(line);
  }
  console_.tab(9);
  console_.print(Console::chr(kUpArrow));
  console_.printLine("  = back 1 line");
  console_.tab(9);
  console_.print(Console::chr(kDownArrow));
  console_.print("  = down 1 line");
  console_.locate(14, 4);
  console_.print("Press any key to start..");
}

bool BrowseMode::move(unsigned char scanCode, RecordNumber recordCount) {
  switch (scanCode) {
    case scan::kHome:
      currentRecord_ = recordCount;
      break;
    case scan::kEnd:
      currentRecord_ = kFloor;
      break;
    case scan::kPageUp:
      currentRecord_ = std::min(currentRecord_ + kPageUpStep, recordCount);
      break;
    // No step is added, since drawing the last page already moved the position past it.
    case scan::kPageDown:
      currentRecord_ = std::max(currentRecord_, kFloor);
      break;
    case scan::kUp:
      currentRecord_ = std::min(currentRecord_ + kLineUpStep, recordCount);
      break;
    case scan::kDown:
      currentRecord_ = std::max(currentRecord_ + kLineDownStep, kFloor);
      break;
    default:
      return false;
  }
  return true;
}

void BrowseMode::showPage(OpenLog& log) {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  for (int line = 0; line < kPageLength; ++line) {
    // Below record 1 the remaining lines stay blank and the position rests at 0.
    if (currentRecord_ < 1) continue;
    log.fetch(currentRecord_);
    console_.printRecordLine({currentRecord_, log.recordText()});
    --currentRecord_;
  }
}

}  // namespace qm
