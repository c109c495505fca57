#pragma once

#include "app/ProgramState.h"
#include "console/Console.h"

namespace qm {

// Menu choice 2: pages through the callers log, 23 record lines a page, highest record number
// at the top, with Home, End, PgUp, PgDn and the up and down cursor keys.
class BrowseMode {
public:
  BrowseMode(Console& console, ProgramState& state) : console_(console), state_(state) {}

  // Returns with the callers file closed.
  void run();

  static constexpr int kPageLength = 23;

private:
  void showHelp();
  // Moves the position for a command key; false for a key that is no command.
  bool move(unsigned char scanCode);
  void showPage();

  Console& console_;
  ProgramState& state_;
};

}  // namespace qm
