#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/Cell.h"
#include "console/RecordLine.h"
#include "console/Screen.h"

namespace qm {

// Record lines of a listing held back from the screen. A line none of whose bytes acts on the
// screen, printed from column 1 of the window's bottom row, scrolls the window and leaves the
// cursor where it was; of a run of such lines only the last screenful leaves anything on the
// screen. Drawing just that screenful leaves the screen exactly as drawing every line would, at
// a fraction of the cost on a log of millions of records. Anywhere else on the screen a line can
// overwrite rows instead of scrolling them away, so it must be drawn.
class HeldRecordLines {
public:
  // Whether `text`'s record line may be held back with the screen as it is now: no byte of the
  // text acts on the screen, and the cursor (which stays put while lines are held) stands at
  // column 1 of the window's bottom row.
  static bool canHold(const Screen& screen, std::string_view text);

  // Keeps a copy of the line, forgetting the oldest held line when a screenful is held already.
  void hold(const RecordLine& line);
  // The oldest held line, forgotten as it is taken (so that a line is never drawn twice when
  // drawing it fails); nothing when none is held. Its text lasts until the next hold.
  std::optional<RecordLine> takeOldest();

private:
  // Each held line scrolls the window by at least one row, so this many later lines push a line
  // off it, the window's bottom row as it was before the first of them included.
  static constexpr std::size_t kScreenful = kWindowRows;

  struct Line {
    std::int64_t number = 0;
    std::string text;
  };

  std::array<Line, kScreenful> lines_{};
  std::size_t next_ = 0;  // the slot the next line goes into, behind the newest
  std::size_t count_ = 0;
};

}  // namespace qm
