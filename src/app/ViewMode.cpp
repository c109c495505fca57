#include "app/ViewMode.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "app/CalendarDate.h"
#include "app/DateFinder.h"
#include "app/LeaveKey.h"
#include "app/LogWatch.h"
#include "app/Logon.h"
#include "app/ViewScreen.h"

namespace qm {
namespace {

// While a scan runs this long and longer, the status row says how far it has come.
constexpr auto kScanProgressInterval = std::chrono::milliseconds(100);

// The keys that quit the viewer: Esc, q, Q and Ctrl-C.
bool isQuitKey(const KeyValue& key) {
  return isLeaveKey(key) || key == KeyValue(1, key::kCtrlC);
}

// The keys that only stop a scan: Esc and Ctrl-C.
bool isScanStopKey(const KeyValue& key) {
  return key == KeyValue(1, key::kEscape) || key == KeyValue(1, key::kCtrlC);
}

std::string_view trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// A record number as typed: digits only, no more than the longest log holds.
std::optional<RecordNumber> recordNumberOf(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  RecordNumber value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The test of a search's scan: the matcher's scan of a block, many records at a time.
BlockTest matchTest(const RecordMatcher& matcher, Toward toward) {
  return [&matcher, toward](const RecordBlock& block, RecordNumber low, RecordNumber high) {
    const std::string_view records = block.wholeRecords();
    const auto indexOf = [&block](RecordNumber number) {
      return static_cast<std::size_t>(number - block.first);
    };
    const std::size_t found = toward == Toward::older
                                  ? matcher.lastMatchingRecord(records, indexOf(high) + 1)
                                  : matcher.firstMatchingRecord(records, indexOf(low));
    if (found == RecordMatcher::kNoRecord) return RecordNumber{0};
    const RecordNumber number = block.first + static_cast<RecordNumber>(found);
    return number >= low && number <= high ? number : RecordNumber{0};
  };
}

}  // namespace

ViewMode::ViewMode(Display& display, FileSystem& fileSystem, NamedLog log,
                   RecordMatcher::Case searchCase)
    : display_(display),
      fileSystem_(fileSystem),
      log_(fileSystem, std::move(log)),
      logons_(log_),
      searchCase_(searchCase) {}

RecordNumber ViewMode::bottom() const {
  if (top_ == 0) return 0;
  return std::max<RecordNumber>(1, top_ - pageRows() + 1);
}

void ViewMode::run() {
  if (!log_.hasBuffer()) say("No memory to read the log with");
  refresh();
  while (act(nextKey())) {
  }
}

KeyValue ViewMode::nextKey() {
  if (!typedDuringScan_.empty()) {
    KeyValue key = std::move(typedDuringScan_.front());
    typedDuringScan_.pop_front();
    return key;
  }
  return display_.waitKey([this](Canvas& canvas) { draw(canvas); });
}

bool ViewMode::act(const KeyValue& key) {
  message_.clear();
  if (isQuitKey(key)) return false;
  if (isExtended(key)) {
    actOnExtended(scanCodeOf(key));
  } else if (key.size() == 1) {
    actOnByte(static_cast<unsigned char>(key[0]));
  } else {
    display_.beep();
  }
  return true;
}

void ViewMode::actOnExtended(unsigned char scanCode) {
  refresh();
  switch (scanCode) {
    case scan::kUp:
      moveCurrent(1);
      break;
    case scan::kDown:
      moveCurrent(-1);
      break;
    case scan::kPageUp:
      pageNewer();
      break;
    case scan::kPageDown:
      pageOlder();
      break;
    case scan::kHome:
      showNewest();
      break;
    case scan::kEnd:
      showOldest();
      break;
    case scan::kF1:
      showHelp();
      break;
    default:
      display_.beep();
  }
}

void ViewMode::actOnByte(unsigned char byte) {
  switch (byte) {
    case 'g':
      goToRecord();
      break;
    case '/':
      startSearch(Toward::older);
      break;
    case '?':
      startSearch(Toward::newer);
      break;
    case 'n':
      search(searchToward_);
      break;
    case 'N':
      search(searchToward_ == Toward::older ? Toward::newer : Toward::older);
      break;
    case 'i':
      toggleCase();
      break;
    case 'l':
      goToLogon();
      break;
    case 'd':
      goToDate();
      break;
    case 'h':
      showHelp();
      break;
    case 'F':
      follow();
      break;
    default:
      display_.beep();
  }
}

void ViewMode::refresh() {
  display_.fit();
  int error = 0;
  if (!log_.refresh(error)) say(log_.failureOf(error));
  keepInView();
}

void ViewMode::keepInView() {
  const RecordNumber records = count();
  if (records == 0) {
    top_ = current_ = 0;
    return;
  }
  // A log that was empty, or the view's start: the newest record.
  if (top_ == 0) top_ = current_ = records;
  const RecordNumber page = pageRows();
  const RecordNumber lowestTop = std::min(records, page);
  current_ = std::clamp<RecordNumber>(current_, 1, records);
  top_ = std::clamp(top_, lowestTop, records);
  if (current_ > top_) top_ = current_;
  if (current_ < top_ - page + 1) top_ = current_ + page - 1;
  top_ = std::clamp(top_, lowestTop, records);
}

void ViewMode::moveCurrent(RecordNumber by) {
  if (count() == 0) return;
  current_ += by;
  keepInView();
}

void ViewMode::showNewest() {
  top_ = current_ = count();
  keepInView();
}

void ViewMode::showOldest() {
  current_ = std::min<RecordNumber>(1, count());
  top_ = std::min<RecordNumber>(count(), pageRows());
  keepInView();
}

void ViewMode::pageNewer() {
  if (count() == 0) return;
  const RecordNumber newTop = std::min(top_ + pageRows(), count());
  if (newTop == top_) {
    current_ = top_;
  } else {
    current_ += newTop - top_;
    top_ = newTop;
  }
  keepInView();
}

void ViewMode::pageOlder() {
  if (count() == 0) return;
  const RecordNumber newTop =
      std::max<RecordNumber>(top_ - pageRows(), std::min<RecordNumber>(count(), pageRows()));
  if (newTop == top_) {
    current_ = bottom();
  } else {
    current_ -= top_ - newTop;
    top_ = newTop;
  }
  keepInView();
}

void ViewMode::show(RecordNumber number) {
  current_ = number;
  if (number > top_ || number < bottom()) top_ = number + pageRows() / 2;
  keepInView();
}

std::optional<std::string> ViewMode::prompt(std::string label) {
  prompt_.emplace(std::move(label));
  for (;;) {
    const PromptLine::Outcome outcome = prompt_->take(nextKey());
    if (outcome == PromptLine::Outcome::refused) display_.beep();
    if (outcome == PromptLine::Outcome::taken || outcome == PromptLine::Outcome::cancelled) {
      std::optional<std::string> text;
      if (outcome == PromptLine::Outcome::taken) text = prompt_->text();
      prompt_.reset();
      return text;
    }
  }
}

void ViewMode::goToRecord() {
  const std::optional<std::string> typed = prompt("Go to record: ");
  if (!typed) return;
  refresh();
  const std::string_view text = trimmed(*typed);
  const std::optional<RecordNumber> number = recordNumberOf(text);
  if (!number) {
    if (!text.empty()) say("Not a record number: " + std::string(text));
    return;
  }
  if (*number < 1 || *number > count()) {
    say("There is no record " + std::string(text) + ": the log has " + std::to_string(count()) +
        (count() == 1 ? " record" : " records"));
    return;
  }
  show(*number);
}

void ViewMode::startSearch(Toward toward) {
  const std::optional<std::string> typed = prompt(toward == Toward::older ? "/" : "?");
  if (!typed) return;
  // An empty text searches again for the last one, the new way.
  if (!typed->empty() && *typed != searchText_) {
    searchText_ = *typed;
    matcher_.emplace(searchText_, searchCase_);
  }
  searchToward_ = toward;
  search(toward);
}

void ViewMode::search(Toward toward) {
  if (!matcher_) {
    say("No search yet: / or ? and a text first");
    return;
  }
  refresh();
  const bool older = toward == Toward::older;
  const std::string none =
      std::string("No ") + (older ? "older" : "newer") + " record holds \"" + searchText_ + "\"";
  const RecordNumber from = older ? current_ - 1 : current_ + 1;
  if (count() == 0 || from < 1 || from > count()) {
    say(none);
    return;
  }
  const ScanOutcome outcome = scan(from, older ? 1 : count(), toward, matchTest(*matcher_, toward));
  if (outcome.kind == ScanOutcome::Kind::found) {
    show(outcome.record);
  } else {
    sayScanEnd(outcome, none);
  }
}

void ViewMode::toggleCase() {
  searchCase_ = searchCase_ == RecordMatcher::Case::exact ? RecordMatcher::Case::ignored
                                                          : RecordMatcher::Case::exact;
  if (matcher_) matcher_.emplace(searchText_, searchCase_);
  say(searchCase_ == RecordMatcher::Case::ignored ? "Searches ignore the case of letters"
                                                  : "Searches match the case of letters");
}

void ViewMode::goToLogon() {
  refresh();
  if (count() == 0) return;
  SessionStart session = logons_.sessionOf(current_);
  if (session.kind == SessionStart::Kind::furtherBack) {
    static const BlockTest logonTest = recordTest(Toward::older, isLogonRecord);
    const ScanOutcome outcome = scan(current_, 1, Toward::older, logonTest);
    if (outcome.kind != ScanOutcome::Kind::found) {
      sayScanEnd(outcome, "No logon record at or below record " + std::to_string(current_));
      return;
    }
    logons_.remember(outcome.record, current_, outcome.bytes);
    session = {SessionStart::Kind::logon, outcome.record, std::string(outcome.bytes), 0};
  }
  switch (session.kind) {
    case SessionStart::Kind::logon:
      show(session.logon);
      break;
    case SessionStart::Kind::unreadable:
      say(log_.failureOf(session.error));
      break;
    default:
      say("No logon record at or below record " + std::to_string(current_));
  }
}

void ViewMode::goToDate() {
  const std::optional<std::string> typed = prompt("Newest session on or before (YYYY-MM-DD): ");
  if (!typed) return;
  const std::string_view text = trimmed(*typed);
  if (text.empty()) return;
  const std::optional<CalendarDate> date = parseCalendarDate(text);
  if (!date) {
    say("Not a date: " + std::string(text) + " (YYYY-MM-DD or MM-DD-YY)");
    return;
  }
  refresh();
  const std::string none = "No session on or before " + date->iso();
  DateFinder finder(log_, *date);
  const DateFinder::Result result = finder.bySearch();
  switch (result.kind) {
    case DateFinder::Result::Kind::found:
      show(result.logon);
      return;
    case DateFinder::Result::Kind::none:
      say(none);
      return;
    case DateFinder::Result::Kind::unreadable:
      say(log_.failureOf(result.error));
      return;
    case DateFinder::Result::Kind::needsScan:
      break;
  }
  if (count() == 0) {
    say(none);
    return;
  }
  const ScanOutcome outcome = scan(count(), 1, Toward::older, finder.scanTest());
  if (outcome.kind == ScanOutcome::Kind::found) {
    show(outcome.record);
  } else {
    sayScanEnd(outcome, none);
  }
}

void ViewMode::showHelp() {
  helpShown_ = true;
  nextKey();
  helpShown_ = false;
}

void ViewMode::follow() {
  int error = 0;
  const std::unique_ptr<LogWatch> watch = fileSystem_.watch(log_.path(), error);
  if (!watch) {
    say("The log cannot be followed: " + std::string(std::strerror(error)));
    return;
  }
  // Where the host cannot tell of changes, the log is looked at every second instead.
  const int descriptor = watch->descriptor();
  std::optional<std::chrono::milliseconds> lookAfter;
  if (descriptor < 0) lookAfter = LogWatch::kLookInterval;
  following_ = watch->untoldBecause() == 0 ? "Following (any key stops)"
                                           : "Following, looking every second (any key stops)";
  refresh();
  showNewest();
  const auto draw = [this](Canvas& canvas) { this->draw(canvas); };
  for (;;) {
    if (!typedDuringScan_.empty()) {
      typedDuringScan_.pop_front();
      break;
    }
    if (!display_.waitKeyOr(draw, descriptor, lookAfter).empty()) break;
    if (watch->takeChanges()) followChange();
  }
  following_.clear();
}

// The log may have changed while followed: the newest records shown, whatever became of it.
void ViewMode::followChange() {
  const RecordNumber before = count();
  const bool replaced = log_.reopenIfReplaced();
  refresh();
  showNewest();
  if (replaced) {
    following_ = "Following a new log under the name (any key stops)";
  } else if (count() < before) {
    following_ = "Following the log, cut to " + std::to_string(count()) + " (any key stops)";
  }
}

ScanOutcome ViewMode::scan(RecordNumber from, RecordNumber limit, Toward toward,
                           const BlockTest& test) {
  scanShown_ = display_.now();
  scanProgress_ = false;
  const ScanOutcome outcome =
      scanLog(log_, from, limit, toward, test,
              [this](RecordNumber reached) { return stopScanning(reached); });
  if (scanProgress_) message_.clear();  // how far the scan had come is no news once it ends
  return outcome;
}

bool ViewMode::stopScanning(RecordNumber reached) {
  for (KeyValue key = display_.pollKey(); !key.empty(); key = display_.pollKey()) {
    if (isScanStopKey(key)) {
      typedDuringScan_.clear();
      return true;
    }
    // A quit typed meanwhile stops the scan and then quits.
    const bool quits = isQuitKey(key);
    if (quits) typedDuringScan_.clear();
    typedDuringScan_.push_back(std::move(key));
    if (quits) return true;
  }
  const Terminal::Clock::time_point now = display_.now();
  if (now - scanShown_ >= kScanProgressInterval) {
    scanShown_ = now;
    scanProgress_ = true;
    say("Looking at record " + std::to_string(reached) + "... (Esc stops)");
    display_.show([this](Canvas& canvas) { draw(canvas); });
  }
  return false;
}

void ViewMode::sayScanEnd(const ScanOutcome& outcome, const std::string& none) {
  switch (outcome.kind) {
    case ScanOutcome::Kind::stopped:
      say("Stopped at record " + std::to_string(outcome.record));
      break;
    case ScanOutcome::Kind::unreadable:
      say(log_.failureOf(outcome.error));
      break;
    default:
      say(none);
  }
}

void ViewMode::draw(Canvas& canvas) {
  refresh();
  canvas.hideCursor();
  if (helpShown_) {
    drawHelp(canvas, searchCase_ == RecordMatcher::Case::ignored);
    return;
  }
  canvas.clear(view_look::kText);
  drawRecords(canvas);
  drawStatus(canvas);
}

void ViewMode::drawRecords(Canvas& canvas) {
  if (top_ == 0) {
    canvas.write(1, 2, "The log holds no records.", view_look::kText);
    return;
  }
  const int width = digitsOf(count());
  const RecordMatcher* highlight = matcher_ ? &*matcher_ : nullptr;
  const auto rowOf = [this](RecordNumber number) { return static_cast<int>(top_ - number) + 1; };
  for (RecordNumber first = bottom(); first <= top_; first += RecordReader::kBlockRecords) {
    const RecordNumber last = std::min(top_, first + RecordReader::kBlockRecords - 1);
    const RecordBlock block = log_.read(first, last);
    for (RecordNumber number = first; number <= last; ++number) {
      const bool current = number == current_;
      if (block.failed()) {
        // One bad sector must not hide the records around it.
        const RecordBlock alone = log_.read(number, number);
        if (alone.failed()) {
          drawUnreadableRow(canvas, rowOf(number), number, width, std::strerror(alone.error),
                            current);
        } else {
          drawRecordRow(canvas, rowOf(number), number, width, alone.wholeRecords(), current,
                        highlight);
        }
        continue;
      }
      std::string_view bytes = block.wholeRecords();
      const auto offset = static_cast<std::size_t>(number - first) * kRecordLength;
      bytes = offset < bytes.size() ? bytes.substr(offset, kRecordLength) : std::string_view();
      drawRecordRow(canvas, rowOf(number), number, width, bytes, current, highlight);
    }
  }
}

void ViewMode::drawStatus(Canvas& canvas) {
  if (prompt_) {
    prompt_->draw(canvas);
    return;
  }
  if (!message_.empty()) {
    drawStatusRow(canvas, " " + message_);
    return;
  }
  StatusFacts facts{log_.path(), bottom(), top_, count(), {}, following_};
  if (current_ > 0) facts.session = logons_.sessionOf(current_);
  drawStatusRow(canvas, statusText(facts, canvas.columns()));
}

}  // namespace qm
