#pragma once

#include <span>

// QUARRYMARK_USE_SSE2 is 1 where the SSE2 code paths are compiled: on targets with SSE2, unless
// the build leaves them out (QUARRYMARK_NO_SIMD, the QUARRYMARK_PORTABLE option) so that the
// portable paths are built and tested on such a target too.
#if defined(__SSE2__) && !defined(QUARRYMARK_NO_SIMD)
#define QUARRYMARK_USE_SSE2 1
#else
#define QUARRYMARK_USE_SSE2 0
#endif

// QUARRYMARK_USE_AVX2 is 1 where AVX2 code paths are compiled beside the SSE2 ones: on x86-64
// with a compiler that builds a function for a processor feature the target lacks, unless the
// build leaves them out (QUARRYMARK_NO_AVX2, for measuring what they bring). The program still
// runs on any x86-64: an AVX2 path is taken only where the processor has AVX2.
#if QUARRYMARK_USE_SSE2 && defined(__x86_64__) && defined(__GNUC__) && !defined(QUARRYMARK_NO_AVX2)
#define QUARRYMARK_USE_AVX2 1
#define QUARRYMARK_AVX2_FUNCTION __attribute__((target("avx2,popcnt")))
#else
#define QUARRYMARK_USE_AVX2 0
#endif

namespace qm::simd {

// The instructions a scan of many bytes may use, from the plainest up.
enum class Level { portable, sse2, avx2 };

// The best level that this build and this processor offer: what the program uses.
Level bestLevel();

// Every level that this build and this processor offer, plainest first (for tests that run each
// path against the others).
std::span<const Level> availableLevels();

const char* nameOf(Level level);

}  // namespace qm::simd
