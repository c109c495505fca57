#pragma once

#include "app/ProgramState.h"
#include "console/Console.h"

namespace qm {

// The program's outer loop: reset, title screen and menu, then the search or the browser, and
// round again from the reset, until the quit.
class MainMenu {
public:
  MainMenu(Console& console, ProgramState& state) : console_(console), state_(state) {}

  // Runs until the operator quits; returns the exit status of the quit.
  int run();

  // The 67-character version banner on the top bar.
  static constexpr const char* kBanner =
      "V1.0    Quarrymark: callers log search and browse for RBBS-PC hosts";

private:
  enum class Choice { search, browse, quit };

  void drawTitleScreen();
  Choice readChoice();
  void quit();

  Console& console_;
  ProgramState& state_;
};

}  // namespace qm
