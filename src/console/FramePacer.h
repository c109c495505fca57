#pragma once

#include <chrono>

#include "console/Terminal.h"

namespace qm {

// When output made without a key wait brings the terminal up to date: once a frame interval
// (about 30 times a second) at most. While the program prints fast, reading the clock after
// every output would cost as much as the output itself, so the clock is read only every so many
// outputs: that number doubles while reads come less than a millisecond apart, and falls back to
// 1 as soon as printing slows down, so that a slow printer still presents on time.
//
// The first frame is due a frame interval after `start`, like any other: what is drawn before
// the first wait for a key is seldom worth showing on its own, and with keys typed ahead the
// program may be done before it would be seen at all.
class FramePacer {
public:
  using Clock = Terminal::Clock;

  static constexpr auto kFrameInterval = std::chrono::milliseconds(33);

  explicit FramePacer(Clock::time_point start) : lastClockCheck_(start), lastPresent_(start) {}

  // Counts one output; true when a frame is due now. `now` reads the clock, and is called only
  // when a clock check is due.
  template <typename ReadClock>
  bool frameDueAfterOutput(ReadClock now) {
    if (++outputsSinceClockCheck_ < outputsPerClockCheck_) return false;
    return frameDueAt(now());
  }

  // A frame was presented at `now`, with or without output before it.
  void presented(Clock::time_point now);

private:
  bool frameDueAt(Clock::time_point now);
  void adaptClockChecks(Clock::duration sinceLastCheck);

  unsigned outputsPerClockCheck_ = 1;
  unsigned outputsSinceClockCheck_ = 0;
  Clock::time_point lastClockCheck_;
  Clock::time_point lastPresent_;
};

}  // namespace qm
