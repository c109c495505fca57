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
  if (!listUntilLeft(log)) console_.waitKey();
}

bool SearchMode::listUntilLeft(OpenLog& log) {
  // An empty name matches every record, so the listing then stops at each one.
  const RecordMatcher matcher(searchText_, session_.searchCase);
  for (;;) {
    console_.listRecords([&] { return nextRunBeforeStop(log, matcher); });
    // Only a record that reads nothing at all (the log shrank meanwhile) ends the listing before
    // record 1; a partial last record is listed like any other.
    if (!atMatch_) return false;
    if (stopAtMatch(log)) return true;
    // Without this step the next search would find the same match again.
    --currentRecord_;
  }
}

std::optional<RecordRun> SearchMode::nextRunBeforeStop(OpenLog& log, const RecordMatcher& matcher) {
  atMatch_ = false;
  if (currentRecord_ < 1) return std::nullopt;
  const RecordBlock block = log.blockEndingAt(currentRecord_);
  const auto count = static_cast<std::size_t>(block.count());
  if (count == 0) return std::nullopt;
  const std::size_t match = matcher.lastMatchingRecord(block.bytes, count);
  if (match != RecordMatcher::kNoRecord && match + 1 == count) {
    atMatch_ = true;
    return std::nullopt;
  }
  const std::size_t begin = match == RecordMatcher::kNoRecord ? 0 : match + 1;
  currentRecord_ = block.first + static_cast<RecordNumber>(begin) - 1;
  return RecordRun{block.bytes.data() + begin * kRecordLength, count - begin,
                   block.first + static_cast<RecordNumber>(begin)};
}

bool SearchMode::stopAtMatch(OpenLog& log) {
  log.fetch(currentRecord_);
  console_.printRecordNumber(currentRecord_);
  console_.setColor(color::kYellow, color::kBlue);
  console_.printLine(log.recordText());
  console_.setColor(color::kBrightWhite, color::kBlue);
  const KeyValue key = console_.waitKey();
  log.readAfresh();
  return isLeaveKey(key);
}

}  // namespace qm
