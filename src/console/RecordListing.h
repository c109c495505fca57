#pragma once

#include <cstddef>
#include <cstdint>

#include "console/HeldRecordLines.h"
#include "console/ListingScan.h"
#include "console/RecordLine.h"
#include "console/Screen.h"
#include "console/Simd.h"

namespace qm {

// Consecutive records of a log as they lie in memory, oldest first: record `lowestNumber` at
// `bytes`, the next one kRecordLength bytes on, `count` of them. A listing shows them
// newest first.
struct RecordRun {
  const char* bytes = nullptr;
  std::size_t count = 0;
  std::int64_t lowestNumber = 0;

  RecordLine line(std::size_t index) const {
    return {lowestNumber + static_cast<std::int64_t>(index),
            {bytes + index * kRecordLength, kRecordLength}};
  }
};

// The record lines of a listing, drawn onto a screen so that it shows, whenever it is looked at,
// exactly what printing every line would have left, while a log of millions of records costs
// little more than reading it. Two rules make that possible, found for a run of records by scans
// of many bytes at a time (ListingScan.h):
//
// - A line that keeps the cursor on the window's bottom row, printed from its column 1, leaves
//   the cursor there again, having scrolled the window by at least one row. Of a stretch of such
//   lines only the last screenful can leave anything on the screen: those are held back
//   (HeldRecordLines) and drawn when the screen is looked at, the others only ring their bells.
// - A form feed clears the whole screen. Of the lines before the last one that holds a form feed
//   only the bells are left, so they are not drawn at all.
//
// Every other line is drawn as it comes, after the lines held before it.
class RecordListing {
public:
  explicit RecordListing(simd::Level level = simd::bestLevel()) : level_(level) {}

  // Lists the run's records newest first. Held lines keep copies: the run's bytes need last only
  // for the call.
  void list(Screen& screen, const RecordRun& run);
  // Draws the held lines: the screen is then what printing every line listed so far leaves.
  void draw(Screen& screen);

private:
  // Holds records [begin, end) of the run, which keep the cursor on the bottom row and ring
  // `bells` together.
  void holdStretch(Screen& screen, const RecordRun& run, std::size_t begin, std::size_t end,
                   std::uint64_t bells);
  std::uint64_t bellsOf(const RecordRun& run, std::size_t index) const;

  HeldRecordLines held_;
  simd::Level level_;
};

}  // namespace qm
