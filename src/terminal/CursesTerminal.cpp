/*
 * Implements the terminal interface without a device: open() gives null and a reason, drawing and
 * input calls return at once, and pause() just puts the calling thread to sleep.
 */
#include "terminal/CursesTerminal.h"

#include <thread>

namespace qm {

// Placeholder until the terminal backend lands.
std::unique_ptr<CursesTerminal> CursesTerminal::open(std::string& why) {
  why = "the terminal backend is not built yet";
  return nullptr;
}
CursesTerminal::~CursesTerminal() { restore(); }
void CursesTerminal::restore() {}
void CursesTerminal::present(const Screen&) {}
KeyValue CursesTerminal::readKey() { return {}; }
void CursesTerminal::waitForInput() {}
void CursesTerminal::discardTypeahead() {}
void CursesTerminal::pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace qm
