#include "app/SearchMode.h"

#include "app/LeaveKey.h"
#include "console/Attribute.h"

namespace qm {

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
  OpenLog log(session_.fileSystem, session_.log);
  currentRecord_ = log.recordCount();
  if (!listUntilLeft(log)) key_ = log.waitKey(console_);
}

bool SearchMode::listUntilLeft(OpenLog& log) {
  const RecordMatcher matcher(searchText_, session_.searchCase);
  for (;;) {
    console_.printRecordLines([&] { return nextLineBeforeStop(log, matcher); });
    // Only a record that reads nothing at all (the log shrank meanwhile) ends the listing; a
    // partial last record is listed like any other.
    if (currentRecord_ < 1 || log.lastReadLength() == 0) return false;
    if (stopAtMatch(log)) return true;
    --currentRecord_;
  }
}

std::optional<RecordLine> SearchMode::nextLineBeforeStop(OpenLog& log,
                                                         const RecordMatcher& matcher) {
  if (currentRecord_ < 1) return std::nullopt;
  log.fetch(currentRecord_);
  if (log.lastReadLength() == 0 || matcher.matches(log.recordText())) return std::nullopt;
  return RecordLine{currentRecord_--, log.recordText()};
}

bool SearchMode::stopAtMatch(OpenLog& log) {
  console_.printRecordNumber(currentRecord_);
  console_.setColor(color::kYellow, color::kBlue);
  console_.printLine(log.recordText());
  console_.setColor(color::kBrightWhite, color::kBlue);
  key_ = log.waitKey(console_);
  return isLeaveKey(key_);
}

}  // namespace qm
