#include "console/RecordListing.h"

namespace qm {
namespace {

bool atStartOfBottomRow(const Screen& screen) {
  return screen.row() == kWindowRows && screen.column() == 1;
}

}  // namespace

void RecordListing::list(Screen& screen, const RecordRun& run) {
  std::size_t end = run.count;  // records [0, end) are still to be listed
  bool clearingSought = false;
  while (end > 0) {
    if (atStartOfBottomRow(screen)) {
      const BottomRowStretch stretch = stretchOnBottomRow(run.bytes, end, level_);
      holdStretch(screen, run, stretch.begin, end, stretch.bells);
      end = stretch.begin;
      if (end == 0) break;
    }
    if (!clearingSought) {
      // Once per run, at the first line that must be drawn: nothing listed before the last
      // form feed stays on the screen.
      clearingSought = true;
      const std::size_t clearing = firstClearingRecord(run.bytes, end, level_);
      if (clearing < end) {
        held_.forget(screen);
        screen.ringBells(bellsIn(run.bytes, clearing + 1, end, level_));
        end = clearing + 1;
      }
    }
    draw(screen);
    --end;
    printRecordLine(screen, run.line(end));
  }
}

void RecordListing::draw(Screen& screen) {
  while (const std::optional<RecordLine> line = held_.takeOldest())
    printRecordLine(screen, *line);
}

void RecordListing::holdStretch(Screen& screen, const RecordRun& run, std::size_t begin,
                                std::size_t end, std::uint64_t bells) {
  // Listed last, records [begin, begin + a screenful) are all that can stay on the screen; the
  // lines before them scroll away unseen, and the held ones with them.
  const bool someScrollAway = end - begin > HeldRecordLines::kScreenful;
  if (someScrollAway) {
    held_.forget(screen);
    end = begin + HeldRecordLines::kScreenful;
  }
  std::uint64_t heldBells = 0;
  for (std::size_t index = end; index > begin; --index) {
    const std::uint64_t lineBells = bellsOf(run, index - 1);
    heldBells += lineBells;
    held_.hold(run.line(index - 1), lineBells, screen);
  }
  if (someScrollAway) screen.ringBells(bells - heldBells);
}

std::uint64_t RecordListing::bellsOf(const RecordRun& run, std::size_t index) const {
  return bellsIn(run.bytes, index, index + 1, level_);
}

}  // namespace qm
