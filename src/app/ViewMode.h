#pragma once

#include <deque>
#include <optional>
#include <string>

#include "app/FileSystem.h"
#include "app/LogScan.h"
#include "app/LogonFinder.h"
#include "app/NamedLog.h"
#include "app/PromptLine.h"
#include "app/RecordMatcher.h"
#include "app/ViewedLog.h"
#include "console/Display.h"

namespace qm {

// The viewer (--view): the log one record a row, newest at the top, filling the terminal, a
// highlighted current record, and on the status row the log's name, the records shown and the
// current record's session. Every key but a search costs the same on a log of any size: the
// view is a record number, a page is one read, the session's logon is looked for no further
// than a bounded look-back, a date by binary search.
class ViewMode {
public:
  ViewMode(Display& display, FileSystem& fileSystem, NamedLog log, RecordMatcher::Case searchCase);

  // Runs until the user quits.
  void run();

  // The view as it stands: the record on the top row, the current record, the records of the
  // log when it was last looked at. All 0 for an empty log.
  RecordNumber top() const { return top_; }
  RecordNumber current() const { return current_; }
  RecordNumber bottom() const;
  RecordNumber count() const { return log_.count(); }
  int pageRows() const { return display_.canvas().rows() - 1; }

private:
  // The next key: one typed during a search, or else one from the display, the view drawn.
  KeyValue nextKey();
  // Acts on a key; false for the quit.
  bool act(const KeyValue& key);
  void actOnExtended(unsigned char scanCode);
  void actOnByte(unsigned char byte);

  // The log's length taken again and the view kept inside the log and the screen.
  void refresh();
  void keepInView();
  void moveCurrent(RecordNumber by);
  void showNewest();
  void showOldest();
  void pageNewer();
  void pageOlder();
  // Makes `number` the current record, the view moved to have it in the middle when it is off
  // the screen.
  void show(RecordNumber number);

  std::optional<std::string> prompt(std::string label);
  void goToRecord();
  void startSearch(Toward toward);
  void search(Toward toward);
  void toggleCase();
  void goToLogon();
  void goToDate();
  void showHelp();
  // F: the newest records as the host appends them, until any key.
  void follow();
  void followChange();

  // Scans the log from `from` to `limit`; keys typed meanwhile are kept for later, but Esc or
  // Ctrl-C stop it, and a q or Q stops it and then quits.
  ScanOutcome scan(RecordNumber from, RecordNumber limit, Toward toward, const BlockTest& test);
  bool stopScanning(RecordNumber reached);
  void say(std::string message) { message_ = std::move(message); }
  void sayScanEnd(const ScanOutcome& outcome, const std::string& none);

  void draw(Canvas& canvas);
  void drawRecords(Canvas& canvas);
  void drawStatus(Canvas& canvas);

  Display& display_;
  FileSystem& fileSystem_;
  ViewedLog log_;
  LogonFinder logons_;
  RecordMatcher::Case searchCase_;

  RecordNumber top_ = 0;
  RecordNumber current_ = 0;

  std::string searchText_;
  Toward searchToward_ = Toward::older;
  std::optional<RecordMatcher> matcher_;  // of searchText_, highlighting on the screen

  std::deque<KeyValue> typedDuringScan_;
  std::optional<PromptLine> prompt_;  // the prompt on the status row
  std::string message_;               // on the status row until the next key
  bool helpShown_ = false;
  std::string following_;                    // while following: what the status row says of it
  Terminal::Clock::time_point scanShown_{};  // when the status row last said how far a scan is
  bool scanProgress_ = false;                // it said so during the scan now running
};

}  // namespace qm
