#pragma once

#include <string>

#include "app/Session.h"

namespace qm {

// How a run of the program ended.
struct ProgramOutcome {
  int exitStatus = 0;
  // What to write to standard output once the terminal has been given back.
  std::string standardOutput;
  // What went wrong, as a Unix program says it on standard error ("CALLERS: Is a directory"),
  // without the program's name; empty when nothing did.
  std::string failure;
};

// Runs the main menu and its modes until the quit, or takes a failure or a break through the
// one failure path.
ProgramOutcome runProgram(const Session& session);

}  // namespace qm
