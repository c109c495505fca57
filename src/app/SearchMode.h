#pragma once

#include <string_view>

#include "app/HeldLines.h"
#include "app/ProgramState.h"
#include "console/Console.h"

namespace qm {

// Menu choice 1: asks for a file name, then lists the callers log from its last record back to
// its first, showing each record that contains the name in yellow and stopping there.
class SearchMode {
public:
  SearchMode(Console& console, ProgramState& state) : console_(console), state_(state) {}

  // Returns with the callers file closed.
  void run();

private:
  void askForName();
  void listRecords();
  // Lists from the current record down, holding back what it can; true when the operator
  // leaves at a stop, false at the end of the records.
  bool listUntilLeft(HeldLines& held);
  // Shows a matching record and waits; true when the operator asks to leave.
  bool stopAtMatch(std::string_view record);

  Console& console_;
  ProgramState& state_;
};

}  // namespace qm
