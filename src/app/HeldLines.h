#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "app/CallersFile.h"
#include "console/Cell.h"
#include "console/Console.h"

namespace qm {

// Record lines of the listing held back from the screen. Of a run of lines that only show
// glyphs, all but the last screenful scroll away before anyone could see them; printing just
// that screenful leaves the screen exactly as printing every line would, at a fraction of the
// cost on a log of millions of records.
class HeldLines {
public:
  // Whether printing `record` would only write glyphs: no byte of it acts on the screen.
  static bool canHold(std::string_view record);

  void hold(RecordNumber number, std::string_view record);
  // Prints the held record lines, oldest first, and forgets them.
  void print(Console& console);
  std::size_t size() const { return count_; }

private:
  // Every record line ends its line, so this many later lines push a line off the window.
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
