#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "console/Canvas.h"
#include "console/KeyValue.h"
#include "console/Terminal.h"

namespace qm {

// The contact with the user of a view that fills the whole terminal: a canvas of the terminal's
// size, at least the 80 x 25 of the text screen (a smaller terminal shows its size notice
// instead), and the keys. What the canvas shows is drawn only when the terminal is to be brought
// up to date, so that keys typed ahead cost only what they do.
class Display {
public:
  // Draws the whole view onto a canvas already of the terminal's size.
  using Draw = std::function<void(Canvas&)>;

  explicit Display(Terminal& terminal) : terminal_(terminal) { fit(); }

  // The canvas's size for the terminal's size now: true when it changed.
  bool fit();
  const Canvas& canvas() const { return canvas_; }

  // The next waiting key value, or empty at once.
  KeyValue pollKey() { return terminal_.readKey(); }
  // The next key value: one waiting, or else the view drawn and presented, then a wait until
  // one comes; a resize meanwhile draws the view again at the new size.
  KeyValue waitKey(const Draw& draw);
  // One round of waitKey that ends as well when `descriptor` (0 or more) turns readable or
  // `timeout` (when given) passes: the key typed by then, or empty.
  KeyValue waitKeyOr(const Draw& draw, int descriptor,
                     std::optional<std::chrono::milliseconds> timeout);
  // Draws the view and brings the terminal up to date now, without waiting.
  void show(const Draw& draw);

  // Rings the bell with the next present.
  void beep() { canvas_.ringBell(); }
  Terminal::Clock::time_point now() { return terminal_.now(); }

private:
  Terminal& terminal_;
  Canvas canvas_;
};

}  // namespace qm
