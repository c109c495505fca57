#include "app/FailurePath.h"

#include <chrono>
#include <cstdio>

namespace qm {
namespace {

// Long enough to stop a key typed just before the failure from dismissing its message.
constexpr auto kPauseBeforeKeyWait = std::chrono::milliseconds(400);

void startNewLine(Console& console) {
  // At column 1 the cursor is already on a fresh line, and another line end would leave a blank
  // one.
  if (console.screen().column() != 1) console.printLine();
}

void waitToReturn(const Session& session) {
  Console& console = session.console;
  if (session.redirected) {
    console.present();
    return;
  }
  startNewLine(console);
  console.printLine();
  console.print("Hit any key to return to system");
  // The pause comes before the discard, so keys typed during it are dropped too and only a later
  // one ends the wait.
  console.pause(kPauseBeforeKeyWait);
  console.discardTypeahead();
  console.waitKey();
  console.printLine();
  console.present();
}

}  // namespace

std::string failureLine(const std::string& message, std::uint32_t address) {
  char text[160];
  // The module name is padded or cut to 8 characters, and a line over 159 characters is cut short.
  std::snprintf(text, sizeof text, "%s in module %-8.8s at address %04X:%04X", message.c_str(),
                kModuleName, static_cast<unsigned>(address >> 16),
                static_cast<unsigned>(address & 0xFFFF));
  return text;
}

void endAfterFailure(const Session& session, const std::string& message, std::uint32_t address) {
  startNewLine(session.console);
  session.console.printLine(failureLine(message, address));
  waitToReturn(session);
}

std::string endAfterBreak(const Session& session) {
  waitToReturn(session);
  return "*Break*\n";
}

}  // namespace qm
