#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>

#include "console/Canvas.h"
#include "console/KeyValue.h"
#include "console/Screen.h"

namespace qm {

// What the console needs of a real terminal (or of a test's scripted one). An implementation
// renders the screen model and turns keystrokes into key values; it holds no program logic.
class Terminal {
public:
  using Clock = std::chrono::steady_clock;

  struct Size {
    int rows = kScreenRows;
    int columns = kScreenColumns;

    friend bool operator==(const Size&, const Size&) = default;
  };

  virtual ~Terminal() = default;

  // Makes the terminal show `screen` (cells, cursor, and a bell if one was rung since).
  virtual void present(const Screen& screen) = 0;
  // The same for a canvas of any size, drawn from the terminal's top-left corner; one larger
  // than the terminal is not drawn until it fits.
  virtual void presentCanvas(const Canvas& canvas) = 0;
  // The terminal's size now, a resize it was told of included.
  virtual Size size() = 0;
  // The next key value typed, or empty when none is waiting. Never waits.
  virtual KeyValue readKey() = 0;
  // Blocks until a key may be waiting (or the terminal needs attention, as after a resize).
  // Costs no CPU.
  virtual void waitForInput() = 0;
  // The same, and until `descriptor` (when 0 or more) turns readable, or `timeout` (when given)
  // has passed: for a wait on something besides the keys, a log that may grow, say.
  virtual void waitForInputOr(int descriptor, std::optional<std::chrono::milliseconds> timeout) = 0;
  // Drops every key typed ahead.
  virtual void discardTypeahead() = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
  virtual Clock::time_point now() = 0;
};

// The terminal went away (hang-up, closed pseudo-terminal): nothing can be shown any more.
class TerminalLost : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace qm
