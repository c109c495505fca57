#include "app/SearchMode.h"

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
  searchText_ = console_.readLine();
}

void SearchMode::listRecords() {
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  OpenLog log(fileSystem_);
  currentRecord_ = log.recordCount();
  HeldLines held;
  try {
    if (!listUntilLeft(log, held)) {
      held.print(console_);
      key_ = log.waitKey(console_);
    }
  } catch (...) {
    // A failure (a bad sector, say) ends the program with its message at the cursor: below the
    // lines listed before it, as when every line is printed.
    held.print(console_);
    throw;
  }
}

bool SearchMode::listUntilLeft(OpenLog& log, HeldLines& held) {
  const RecordMatcher matcher(searchText_);
  std::size_t heldSincePrint = 0;
  for (; currentRecord_ >= 1; --currentRecord_) {
    log.fetch(currentRecord_);
    // Only a record that reads nothing at all (the log shrank meanwhile) ends the listing; a
    // partial last record is listed like any other.
    if (log.lastReadLength() == 0) break;
    const std::string_view record = log.recordText();
    const bool match = matcher.matches(record);
    if (!match && HeldLines::canHold(console_.screen(), record)) {
      held.hold(currentRecord_, record);
      // Printed now and then all the same, so that the screen keeps moving.
      if (++heldSincePrint == kHeldLinesPrintedEvery) {
        held.print(console_);
        heldSincePrint = 0;
      }
      continue;
    }
    held.print(console_);
    printRecordNumber(console_, currentRecord_);
    if (!match) {
      console_.printLine(record);
    } else if (stopAtMatch(log, record)) {
      return true;
    }
  }
  return false;
}

bool SearchMode::stopAtMatch(OpenLog& log, std::string_view record) {
  console_.setColor(color::kYellow, color::kBlue);
  console_.printLine(record);
  console_.setColor(color::kBrightWhite, color::kBlue);
  key_ = log.waitKey(console_);
  return isLeaveKey(key_);
}

}  // namespace qm
