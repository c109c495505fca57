#pragma once

// QUARRYMARK_USE_SSE2 is 1 where the SSE2 code paths are compiled: on targets with SSE2, unless
// the build leaves them out (QUARRYMARK_NO_SIMD, the QUARRYMARK_PORTABLE option) so that the
// portable paths are built and tested on such a target too.
#if defined(__SSE2__) && !defined(QUARRYMARK_NO_SIMD)
#define QUARRYMARK_USE_SSE2 1
#else
#define QUARRYMARK_USE_SSE2 0
#endif
