#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "app/CallersFile.h"
#include "console/Cell.h"
#include "console/Console.h"

namespace qm {

// Record lines of the listing held back from the screen. A line that only shows glyphs, printed
// from column 1 of the window's bottom row, scrolls the window and leaves the cursor where it
// was; of a run of such lines only the last screenful leaves anything on the screen. Printing
// just that screenful leaves the screen exactly as printing every line would, at a fraction of
// the cost on a log of millions of records. Anywhere else on the screen a line can overwrite
// rows instead of scrolling them away, so it must be printed.
class HeldLines {
public:
  // Whether the record line of `record` may be held back with the screen as it is now: no byte
  // of the record acts on the screen, and the cursor (which stays put while lines are held)
  // stands at column 1 of the window's bottom row.
  static bool canHold(const Screen& screen, std::string_view record);

  void hold(RecordNumber number, std::string_view record);
  // Prints the held record lines, oldest first, forgetting each as it goes.
  void print(Console& console);
  std::size_t size() const { return count_; }

private:
  // Each held line scrolls the window by at least one row, so this many later lines push a line
  // off it, the window's bottom row as it was before the first of them included.
  static constexpr std::size_t kScreenful = kWindowRows;

  struct Line {
    RecordNumber number;
    CallerRecord text;
  };

  std::array<Line, kScreenful> lines_{};
  std::size_t first_ = 0;  // the oldest held line
  std::size_t count_ = 0;
};

}  // namespace qm
