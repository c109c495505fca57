#include "app/PromptLine.h"

#include <algorithm>
#include <utility>

#include "app/ViewScreen.h"

namespace qm {
namespace {

constexpr unsigned char kCtrlG = 7;
constexpr unsigned char kCtrlU = 21;
constexpr unsigned char kDel = 127;

}  // namespace

PromptLine::PromptLine(std::string label) : label_(std::move(label)) {
  buffer_.setInsertMode(true);
}

PromptLine::Outcome PromptLine::take(const KeyValue& key) {
  if (isExtended(key)) return takeExtended(scanCodeOf(key));
  if (key.size() != 1) return Outcome::refused;
  return takeByte(static_cast<unsigned char>(key[0]));
}

PromptLine::Outcome PromptLine::takeExtended(unsigned char scanCode) {
  switch (scanCode) {
    case scan::kLeft:
      buffer_.moveLeft();
      break;
    case scan::kRight:
      // Never past the end: moving there appends nothing.
      if (buffer_.position() < buffer_.text().size()) buffer_.moveRight();
      break;
    case scan::kHome:
      buffer_.moveHome();
      break;
    case scan::kEnd:
      buffer_.moveEnd();
      break;
    case scan::kCtrlLeft:
      buffer_.moveWordLeft();
      break;
    case scan::kCtrlRight:
      buffer_.moveWordRight();
      break;
    case scan::kDelete:
      buffer_.deleteAtPosition();
      break;
    case scan::kCtrlEnd:
      buffer_.deleteToEnd();
      break;
    case scan::kInsert:
      buffer_.toggleInsertMode();
      break;
    default:
      return Outcome::refused;
  }
  return Outcome::edited;
}

PromptLine::Outcome PromptLine::takeByte(unsigned char byte) {
  switch (byte) {
    case key::kEnter:
    case key::kLineFeed:
      return Outcome::taken;
    case key::kEscape:
    case key::kCtrlC:
    case kCtrlG:
      return Outcome::cancelled;
    case key::kBackspace:
    case kDel:
      if (buffer_.text().empty()) return Outcome::cancelled;
      if (buffer_.position() > 0) buffer_.deleteLeft();
      return Outcome::edited;
    case kCtrlU:
      buffer_.erase();
      return Outcome::edited;
    default:
      if (byte < 32) return Outcome::refused;
      return buffer_.type(static_cast<char>(byte)) ? Outcome::edited : Outcome::refused;
  }
}

void PromptLine::draw(Canvas& canvas) const {
  const int row = canvas.rows();
  const int room = std::max(canvas.columns() - static_cast<int>(label_.size()) - 1, 1);
  const auto position = static_cast<int>(buffer_.position());
  // The text from here on fits the row with the cursor on it.
  const int shownFrom = std::max(position - room + 1, 0);
  drawStatusRow(canvas, label_);
  canvas.write(row, static_cast<int>(label_.size()) + 1,
               std::string_view(buffer_.text()).substr(static_cast<std::size_t>(shownFrom)),
               view_look::kStatus);
  canvas.showCursor(row, static_cast<int>(label_.size()) + 1 + position - shownFrom,
                    buffer_.insertMode() ? CursorShape::block : CursorShape::underline);
}

}  // namespace qm
