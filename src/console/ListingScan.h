#pragma once

#include <cstddef>
#include <cstdint>

#include "console/RecordLine.h"
#include "console/Simd.h"

namespace qm {

// Scans of a run of listed records (64 bytes each, one after the other) for what printing their
// record lines does to the screen, many bytes at a time. Printed from column 1 of the window's
// bottom row, a record none of whose bytes is a home (11), a form feed (12), a cursor left (29)
// or a cursor up (30) keeps the cursor on that row: its other bytes show glyphs, ring, scroll
// the window or move the cursor right or down, and its line ends at column 1 of that row again.

// Records [begin, end) of `records`, the longest run ending at `end` of records that keep the
// cursor on the bottom row, and the bells (bytes 7) they ring.
struct BottomRowStretch {
  std::size_t begin = 0;
  std::uint64_t bells = 0;
};
BottomRowStretch stretchOnBottomRow(const char* records, std::size_t end, simd::Level level);

// The first of records [0, end) that holds a form feed, or `end` when none does.
std::size_t firstClearingRecord(const char* records, std::size_t end, simd::Level level);

// The bells that records [begin, end) ring.
std::uint64_t bellsIn(const char* records, std::size_t begin, std::size_t end, simd::Level level);

}  // namespace qm
