#include "app/FailurePath.h"

#include <chrono>
#include <cstdio>

namespace qm {
namespace {

// Long enough to stop a key typed just before the failure from dismissing its message.
constexpr auto kPauseBeforeKeyWait = std::chrono::milliseconds(400);

void startNewLine(Console& console) {
  if (console.screen().column() != 1) console.printLine();
}

void waitToReturn(Console& console, bool redirected) {
  if (redirected) {
    console.present();
    return;
  }
  startNewLine(console);
  console.printLine();
  console.print("Hit any key to return to system");
  console.pause(kPauseBeforeKeyWait);
  console.discardTypeahead();
  console.waitKey();
  console.printLine();
  console.present();
}

}  // namespace

std::string failureLine(const std::string& message, std::uint32_t address) {
  char text[160];
  std::snprintf(text, sizeof text, "%s in module %-8.8s at address %04X:%04X", message.c_str(),
                kModuleName, static_cast<unsigned>(address >> 16),
                static_cast<unsigned>(address & 0xFFFF));
  return text;
}

std::string endAfterFailure(Console& console, ProgramState& state, const std::string& message,
                            std::uint32_t address, bool redirected) {
  const std::string line = failureLine(message, address);
  startNewLine(console);
  console.printLine(line);
  state.callers.close();
  waitToReturn(console, redirected);
  return line + "\n";
}

std::string endAfterBreak(Console& console, ProgramState& state, bool redirected) {
  state.callers.close();
  waitToReturn(console, redirected);
  return "*Break*\n";
}

}  // namespace qm
