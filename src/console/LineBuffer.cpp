/*
 * Edits one line of text in memory around an index that stays between 0 and the text's length.
 * Inserting, overwriting and erasing all rely on that range, so each method leaves the index valid
 * for the next one. Typing, tabbing and moving right can lengthen the text up to kMaxLength and
 * report when it is full.
 */
#include "console/LineBuffer.h"

namespace qm {

bool LineBuffer::type(char character) {
  const bool grows = insertMode_ || position_ == text_.size();
  // Overwriting needs no room, so in overwrite mode a full line still accepts characters anywhere
  // before its end.
  if (grows && text_.size() >= kMaxLength) return false;
  if (grows) {
    text_.insert(position_, 1, character);
  } else {
    text_[position_] = character;
  }
  ++position_;
  return true;
}

bool LineBuffer::tab() {
  do {
    // From 3 this types five spaces and stops at 8; from 8 it goes on to 16. Spaces typed before a
    // failure stay in the line.
    if (!type(' ')) return false;
  } while (position_ % 8 != 0);
  return true;
}

void LineBuffer::moveLeft() {
  if (position_ > 0) --position_;
}

bool LineBuffer::moveRight() {
  if (position_ < text_.size()) {
    ++position_;
    return true;
  }
  if (text_.size() >= kMaxLength) return false;
  text_ += ' ';
  ++position_;
  return true;
}

bool LineBuffer::atWordCharacter(std::size_t index) const {
  const char c = text_[index];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void LineBuffer::moveWordLeft() {
  while (position_ > 0 && !atWordCharacter(position_ - 1))
    --position_;
  while (position_ > 0 && atWordCharacter(position_ - 1))
    --position_;
}

void LineBuffer::moveWordRight() {
  const std::size_t end = text_.size();
  while (position_ < end && atWordCharacter(position_))
    ++position_;
  while (position_ < end && !atWordCharacter(position_))
    ++position_;
}

void LineBuffer::deleteLeft() {
  if (position_ > 0) {
    --position_;
    text_.erase(position_, 1);
  } else {
    deleteAtPosition();
  }
}

void LineBuffer::deleteAtPosition() {
  if (position_ < text_.size()) text_.erase(position_, 1);
}

void LineBuffer::erase() {
  text_.clear();
  position_ = 0;
}

}  // namespace qm
