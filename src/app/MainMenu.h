#pragma once

#include "app/Session.h"
#include "console/Console.h"

namespace qm {

// The program's outer loop: the title screen and menu, then the search or the browser, and round
// again, until the quit. Each mode starts afresh when it is entered and has the log open only
// while it runs, so nothing is carried from one round to the next.
class MainMenu {
public:
  explicit MainMenu(const Session& session) : console_(session.console), session_(session) {}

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
  const Session& session_;
};

}  // namespace qm
