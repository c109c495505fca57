#include "console/FramePacer.h"

namespace qm {
namespace {

// Clock checks closer together than the short gap mean fast printing; farther apart than the
// long gap, slow printing. The cap bounds how late the first present after a slowdown can be.
constexpr auto kShortClockCheckGap = std::chrono::milliseconds(1);
constexpr auto kLongClockCheckGap = std::chrono::milliseconds(4);
constexpr unsigned kMostOutputsPerClockCheck = 64;

}  // namespace

void FramePacer::presented(Clock::time_point now) {
  lastPresent_ = now;
  lastClockCheck_ = now;
  outputsSinceClockCheck_ = 0;
}

bool FramePacer::frameDueAt(Clock::time_point now) {
  outputsSinceClockCheck_ = 0;
  adaptClockChecks(now - lastClockCheck_);
  lastClockCheck_ = now;
  return now - lastPresent_ >= kFrameInterval;
}

void FramePacer::adaptClockChecks(Clock::duration sinceLastCheck) {
  if (sinceLastCheck > kLongClockCheckGap) {
    outputsPerClockCheck_ = 1;
  } else if (sinceLastCheck < kShortClockCheckGap &&
             outputsPerClockCheck_ < kMostOutputsPerClockCheck) {
    outputsPerClockCheck_ *= 2;
  }
}

}  // namespace qm
