#pragma once

#include "app/Session.h"
#include "console/Console.h"
#include "console/KeyValue.h"

namespace qm {

// The program's outer loop: reset, title screen and menu, then the search or the browser, and
// round again from the reset, until the quit.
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

  // Back to the state of a fresh start. The menu's own key is all there is: each mode starts
  // afresh when it is entered, and the log is open only inside a mode.
  void reset();
  void drawTitleScreen();
  Choice readChoice();
  void quit();

  Console& console_;
  const Session& session_;
  KeyValue key_;
};

}  // namespace qm
