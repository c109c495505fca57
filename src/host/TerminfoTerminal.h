#pragma once

#include <memory>
#include <string>

#include "console/Terminal.h"

namespace qm {

// The real terminal: the controlling tty, driven with the strings of its terminfo entry. It
// draws the 80 x 25 screen model, or a canvas of the terminal's size, at the top-left of the
// terminal, reads keystrokes and decodes them into key values, and gives the terminal back as it
// found it on every way out.
class TerminfoTerminal : public Terminal {
public:
  // Takes over the controlling terminal; null, with `why` saying so, when there is none.
  static std::unique_ptr<TerminfoTerminal> open(std::string& why);
  ~TerminfoTerminal() override;

  // Gives the terminal back: leaves the alternate screen, restores modes, colours and cursor.
  // Safe to call more than once.
  void restore();

  void present(const Screen& screen) override;
  void presentCanvas(const Canvas& canvas) override;
  Size size() override;
  KeyValue readKey() override;
  void waitForInput() override;
  void waitForInputOr(int descriptor, std::optional<std::chrono::milliseconds> timeout) override;
  void discardTypeahead() override;
  void pause(std::chrono::milliseconds duration) override;
  Clock::time_point now() override { return Clock::now(); }

private:
  struct Impl;

  TerminfoTerminal();

  std::unique_ptr<Impl> impl_;
};

}  // namespace qm
