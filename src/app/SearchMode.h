#pragma once

#include <optional>
#include <string>

#include "app/CallersFile.h"
#include "app/FileSystem.h"
#include "app/OpenLog.h"
#include "app/RecordMatcher.h"
#include "app/Session.h"
#include "console/Console.h"
#include "console/RecordListing.h"

namespace qm {

// Menu choice 1: asks for a file name, then lists the callers log from its last record back to
// its first, showing each record that contains the name in yellow and stopping there.
class SearchMode {
public:
  explicit SearchMode(const Session& session) : console_(session.console), session_(session) {}

  void run();

private:
  void askForName();
  void listRecords();
  // Lists from the current record down; true when the operator leaves at a stop, false at the
  // end of the records.
  bool listUntilLeft(OpenLog& log);
  // While the listing goes on without a stop: the records from the current one down to the
  // next match or the start of the block read, the position moving past them. Nothing at a
  // match (the position stays on it, atMatch_ set) or at the end of the records.
  std::optional<RecordRun> nextRunBeforeStop(OpenLog& log, const RecordMatcher& matcher);
  // Shows the current record, a match, and waits; true when the operator asks to leave.
  bool stopAtMatch(OpenLog& log);

  Console& console_;
  const Session& session_;
  std::string searchText_;
  RecordNumber currentRecord_ = 0;
  bool atMatch_ = false;
};

}  // namespace qm
