#include "app/BrowseMode.h"

#include <algorithm>

#include "app/KeyWait.h"
#include "app/RecordLine.h"
#include "console/Attribute.h"

namespace qm {
namespace {

// Steps added to the position as a page leaves it, 23 below the page's first record.
constexpr RecordNumber kPageUpStep = 46;
constexpr RecordNumber kLineUpStep = 24;
constexpr RecordNumber kLineDownStep = 22;
constexpr RecordNumber kFloor = 23;

constexpr int kUpArrow = 24;
constexpr int kDownArrow = 25;

bool isLeaveKey(const KeyValue& key) {
  return key == KeyValue(1, key::kEscape) || key == "Q" || key == "q";
}

}  // namespace

void BrowseMode::run() {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  state_.callers.open();
  state_.currentRecord = state_.callers.recordCount();

  showHelp();
  state_.key = waitKeyWithLogOpen(console_, state_.callers);
  console_.clearScreen();

  for (;;) {
    state_.key = waitKeyWithLogOpen(console_, state_.callers);
    if (isLeaveKey(state_.key)) break;
    if (state_.key.size() < 2 || !move(static_cast<unsigned char>(state_.key.back()))) {
      console_.beep();
      continue;
    }
    showPage();
  }
  state_.callers.close();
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

bool BrowseMode::move(unsigned char scanCode) {
  RecordNumber& position = state_.currentRecord;
  const RecordNumber count = state_.callers.recordCount();
  switch (scanCode) {
    case scan::kHome:
      position = count;
      break;
    case scan::kEnd:
      position = kFloor;
      break;
    case scan::kPageUp:
      position = std::min(position + kPageUpStep, count);
      break;
    case scan::kPageDown:
      position = std::max(position, kFloor);
      break;
    case scan::kUp:
      position = std::min(position + kLineUpStep, count);
      break;
    case scan::kDown:
      position = std::max(position + kLineDownStep, kFloor);
      break;
    default:
      return false;
  }
  return true;
}

void BrowseMode::showPage() {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  CallersFile& callers = state_.callers;
  for (int line = 0; line < kPageLength; ++line) {
    if (state_.currentRecord < 1) continue;
    callers.fetch(state_.currentRecord);
    printRecordLine(console_, state_.currentRecord, callers.recordText());
    --state_.currentRecord;
  }
}

}  // namespace qm
