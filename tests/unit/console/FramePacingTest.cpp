#include "console/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// A stretch of output: `outputs` outputs, the clock moving on by `gap` before each.
struct Stretch {
  int outputs;
  std::chrono::milliseconds gap;
};

struct PacingCase {
  const char* name;
  std::vector<Stretch> stretches;
  // The frames presented during the last stretch.
  int fewestFrames;
  int mostFrames;
};

std::ostream& operator<<(std::ostream& out, const PacingCase& c) {
  return out << c.name;
}

class FramePacing : public testing::TestWithParam<PacingCase> {};

// Outputs made as the stretches say, presenting whenever the pacer asks for a frame.
TEST_P(FramePacing, PresentsAtMostOnceAFrameIntervalAndKeepsUp) {
  const PacingCase& c = GetParam();
  FramePacer::Clock::time_point clock{};
  FramePacer pacer(clock);
  int frames = 0;
  for (const Stretch& stretch : c.stretches) {
    frames = 0;
    for (int output = 0; output < stretch.outputs; ++output) {
      clock += stretch.gap;
      if (pacer.frameDueAfterOutput([&] { return clock; })) {
        pacer.presented(clock);
        ++frames;
      }
    }
  }
  EXPECT_GE(frames, c.fewestFrames);
  EXPECT_LE(frames, c.mostFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, FramePacing,
    testing::Values(
        // However much is printed in no time, a frame at most.
        PacingCase{"NoTimePassing", {{60000, 0ms}}, 0, 1},
        // Three seconds and a third at a millisecond an output: a hundred frame intervals.
        PacingCase{"AnOutputEveryMillisecond", {{3300, 1ms}}, 80, 100},
        // The clock read seldom while printing was fast must be read often again at once.
        PacingCase{"SlowingDownAfterFastPrinting", {{20000, 0ms}, {200, 50ms}}, 120, 200}),
    test::CaseName());

}  // namespace
}  // namespace qm
