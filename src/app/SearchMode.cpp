#include "app/SearchMode.h"

#include "app/KeyWait.h"
#include "app/RecordLine.h"
#include "app/RecordMatcher.h"
#include "console/Attribute.h"

namespace qm {
namespace {

// Records listed between two prints of the held lines: a few thousand keep the screen moving
// many times a second at a small fraction of printing every line.
constexpr std::size_t kHeldLinesPrintedEvery = 4096;

bool isLeaveKey(const KeyValue& key) {
  return key == KeyValue(1, key::kEscape) || key == "Q" || key == "q";
}

}  // namespace

void SearchMode::run() {
  askForName();
  listRecords();
}

void SearchMode::askForName() {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  console_.locate(18, 4);
  console_.print("Searches for a specified file and returns");
  console_.locate(19, 4);
  console_.print("the name of the user who uploaded it.");
  console_.locate(21, 4);
  console_.print("Input filename to search for: ");
  console_.locate(21, 34);
  state_.searchText = console_.readLine();
}

void SearchMode::listRecords() {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  CallersFile& callers = state_.callers;
  callers.open();
  state_.currentRecord = callers.recordCount();
  HeldLines held;
  try {
    if (!listUntilLeft(held)) {
      held.print(console_);
      state_.key = waitKeyWithLogOpen(console_, callers);
    }
  } catch (...) {
    // A failure (a bad sector, say) ends the program with its message at the cursor: below the
    // lines listed before it, as when every line is printed.
    held.print(console_);
    throw;
  }
  callers.close();
}

bool SearchMode::listUntilLeft(HeldLines& held) {
  CallersFile& callers = state_.callers;
  const RecordMatcher matcher(state_.searchText);
  std::size_t heldSincePrint = 0;
  for (; state_.currentRecord >= 1; --state_.currentRecord) {
    callers.fetch(state_.currentRecord);
    // Only a record that reads nothing at all (the log shrank meanwhile) ends the listing; a
    // partial last record is listed like any other.
    if (callers.lastReadLength() == 0) break;
    const std::string_view record = callers.recordText();
    const bool match = matcher.matches(record);
    if (!match && HeldLines::canHold(console_.screen(), record)) {
      held.hold(state_.currentRecord, record);
      // Printed now and then all the same, so that the screen keeps moving.
      if (++heldSincePrint == kHeldLinesPrintedEvery) {
        held.print(console_);
        heldSincePrint = 0;
      }
      continue;
    }
    held.print(console_);
    printRecordNumber(console_, state_.currentRecord);
    if (!match) {
      console_.printLine(record);
    } else if (stopAtMatch(record)) {
      return true;
    }
  }
  return false;
}

bool SearchMode::stopAtMatch(std::string_view record) {
  console_.setColor(color::kYellow, color::kBlue);
  console_.printLine(record);
  console_.setColor(color::kBrightWhite, color::kBlue);
  state_.key = waitKeyWithLogOpen(console_, state_.callers);
  return isLeaveKey(state_.key);
}

}  // namespace qm
