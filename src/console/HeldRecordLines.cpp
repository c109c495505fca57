#include "console/HeldRecordLines.h"

#include "console/Printer.h"

namespace qm {

bool HeldRecordLines::canHold(const Screen& screen, std::string_view text) {
  return screen.row() == kWindowRows && screen.column() == 1 && printsOnlyGlyphs(text);
}

void HeldRecordLines::hold(const RecordLine& line) {
  // When a screenful is held, the oldest would scroll away unseen: its slot takes the line.
  Line& slot = lines_[next_];
  slot.number = line.number;
  slot.text.assign(line.text);
  next_ = next_ + 1 == kScreenful ? 0 : next_ + 1;
  if (count_ < kScreenful) ++count_;
}

std::optional<RecordLine> HeldRecordLines::takeOldest() {
  if (count_ == 0) return std::nullopt;
  const Line& oldest = lines_[(next_ + kScreenful - count_) % kScreenful];
  --count_;
  return RecordLine{oldest.number, oldest.text};
}

}  // namespace qm
