#pragma once

#include <string>
#include <string_view>

#include "app/CallersFile.h"
#include "app/FileSystem.h"
#include "app/HeldLines.h"
#include "app/OpenLog.h"
#include "console/Console.h"
#include "console/KeyValue.h"

namespace qm {

// Menu choice 1: asks for a file name, then lists the callers log from its last record back to
// its first, showing each record that contains the name in yellow and stopping there.
class SearchMode {
public:
  SearchMode(Console& console, FileSystem& fileSystem)
      : console_(console), fileSystem_(fileSystem) {}

  void run();

private:
  void askForName();
  void listRecords();
  // Lists from the current record down, holding back what it can; true when the operator
  // leaves at a stop, false at the end of the records.
  bool listUntilLeft(OpenLog& log, HeldLines& held);
  // Shows a matching record and waits; true when the operator asks to leave.
  bool stopAtMatch(OpenLog& log, std::string_view record);

  Console& console_;
  FileSystem& fileSystem_;
  std::string searchText_;
  RecordNumber currentRecord_ = 0;
  KeyValue key_;
};

}  // namespace qm
