#pragma once

#include "app/CallersFile.h"
#include "app/FileSystem.h"
#include "app/OpenLog.h"
#include "app/Session.h"
#include "console/Console.h"

namespace qm {

// Menu choice 2: pages through the callers log, 23 record lines a page, highest record number
// at the top, with Home, End, PgUp, PgDn and the up and down cursor keys.
class BrowseMode {
public:
  explicit BrowseMode(const Session& session) : console_(session.console), session_(session) {}

  void run();

  static constexpr int kPageLength = 23;

private:
  void showHelp();
  // Moves the position for a command key; false for a key that is no command.
  bool move(unsigned char scanCode, RecordNumber recordCount);
  void showPage(OpenLog& log);

  Console& console_;
  const Session& session_;
  // The next record to show: a page is shown from here down.
  RecordNumber currentRecord_ = 0;
};

}  // namespace qm
