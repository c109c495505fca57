/*
 * Finds the usable instruction levels once, from the build's macros and the processor's features,
 * and answers later queries from that stored list.
 */
#include "console/Simd.h"

#include <array>
#include <cstddef>

namespace qm::simd {
namespace {

struct Levels {
  std::array<Level, 3> levels{};
  std::size_t count = 0;

  void add(Level level) { levels[count++] = level; }
};

Levels findLevels() {
  Levels found;
  // Levels go in from plainest to best, because bestLevel takes the last; this one is
  // unconditional, so the list is never empty.
  found.add(Level::portable);
  if (QUARRYMARK_USE_SSE2) found.add(Level::sse2);
#if QUARRYMARK_USE_AVX2
  // Functions built for this level may use both features, so one alone isn't enough.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) found.add(Level::avx2);
#endif
  return found;
}

const Levels& levels() {
  static const Levels found = findLevels();
  return found;
}

}  // namespace

Level bestLevel() {
  const Levels& found = levels();
  return found.levels[found.count - 1];
}

std::span<const Level> availableLevels() {
  const Levels& found = levels();
  return {found.levels.data(), found.count};
}

const char* nameOf(Level level) {
  switch (level) {
    case Level::portable:
      return "portable";
    case Level::sse2:
      return "SSE2";
    case Level::avx2:
      return "AVX2";
  }
  return "?";
}

}  // namespace qm::simd
