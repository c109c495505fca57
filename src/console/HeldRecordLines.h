#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/ListingScan.h"
#include "console/RecordLine.h"
#include "console/Screen.h"

namespace qm {

// Record lines of a listing held back from the screen while the cursor stays at column 1 of the
// window's bottom row (see RecordListing). Each such line scrolls the window by at least one
// row, so of a run of them only the last screenful can leave anything on the screen; an older
// one is forgotten, and only the bells it would have rung are kept, rung on the screen.
class HeldRecordLines {
public:
  // Keeps a copy of the line (its text of kRecordLength bytes) and of the bells it rings,
  // forgetting the oldest held line when a screenful is held already.
  void hold(const RecordLine& line, std::uint64_t bells, Screen& screen);
  // Forgets every held line, ringing their bells on the screen.
  void forget(Screen& screen);
  // The oldest held line, forgotten as it is taken (so that a line is never drawn twice when
  // drawing it fails); nothing when none is held. Its text lasts until the next hold.
  std::optional<RecordLine> takeOldest();

  // Each held line scrolls the window by at least one row, so this many later lines push a line
  // off it, the window's bottom row as it was before the first of them included.
  static constexpr std::size_t kScreenful = kWindowRows;

private:
  struct Line {
    std::int64_t number = 0;
    std::uint64_t bells = 0;
    std::array<char, kRecordLength> text{};
  };

  Line& oldest() { return lines_[(next_ + kScreenful - count_) % kScreenful]; }

  std::array<Line, kScreenful> lines_{};
  std::size_t next_ = 0;  // the slot the next line goes into, behind the newest
  std::size_t count_ = 0;
};

}  // namespace qm
