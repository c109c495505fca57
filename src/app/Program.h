#pragma once

#include <string>

#include "app/ProgramState.h"
#include "console/Console.h"

namespace qm {

// How a run of the program ended.
struct ProgramOutcome {
  int exitStatus = 0;
  // What to write to standard output once the terminal has been given back.
  std::string standardOutput;
};

// Runs the main menu and its modes until the quit, or takes a failure or a break through the
// one failure path. `redirected`: standard input or output is not a terminal.
ProgramOutcome runProgram(Console& console, ProgramState& state, bool redirected);

}  // namespace qm
