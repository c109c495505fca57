#include "app/HeldLines.h"

#include <algorithm>
#include <cstring>

#include "app/RecordLine.h"

namespace qm {

bool HeldLines::canHold(const Screen& screen, std::string_view record) {
  if (screen.row() != kWindowRows || screen.column() != 1) return false;
  // Only bytes below 32 can act; the smallest byte of the record tells.
  unsigned char smallest = 0xFF;
  for (const char byte : record)
    smallest = std::min(smallest, static_cast<unsigned char>(byte));
  return record.size() == kRecordLength && smallest >= 32;
}

void HeldLines::hold(RecordNumber number, std::string_view record) {
  if (count_ == kScreenful) {
    first_ = (first_ + 1) % kScreenful;  // the oldest would scroll away unseen
    --count_;
  }
  Line& line = lines_[(first_ + count_) % kScreenful];
  line.number = number;
  std::memcpy(line.text.data(), record.data(), kRecordLength);
  ++count_;
}

void HeldLines::print(Console& console) {
  // Forgotten before it is printed: printing can fail (a lost terminal), and a line must not be
  // printed twice when the caller then prints what is still held.
  while (count_ > 0) {
    const Line& line = lines_[first_];
    first_ = (first_ + 1) % kScreenful;
    --count_;
    printRecordLine(console, line.number, std::string_view(line.text.data(), kRecordLength));
  }
  first_ = 0;
}

}  // namespace qm
