#include "console/HeldRecordLines.h"

#include <cstring>

namespace qm {

void HeldRecordLines::hold(const RecordLine& line, std::uint64_t bells, Screen& screen) {
  // When a screenful is held, the oldest would scroll away unseen: its slot takes the line.
  if (count_ == kScreenful) {
    screen.ringBells(oldest().bells);
    --count_;
  }
  Line& slot = lines_[next_];
  slot.number = line.number;
  slot.bells = bells;
  std::memcpy(slot.text.data(), line.text.data(), kRecordLength);
  next_ = next_ + 1 == kScreenful ? 0 : next_ + 1;
  ++count_;
}

void HeldRecordLines::forget(Screen& screen) {
  for (; count_ > 0; --count_)
    screen.ringBells(oldest().bells);
}

std::optional<RecordLine> HeldRecordLines::takeOldest() {
  if (count_ == 0) return std::nullopt;
  const Line& line = oldest();
  --count_;
  return RecordLine{line.number, {line.text.data(), line.text.size()}};
}

}  // namespace qm
