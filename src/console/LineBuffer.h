#pragma once

#include <cstddef>
#include <string>

namespace qm {

// The text of the line being edited, the editing position in it (0 to the length, the length
// meaning behind the last character) and the insert mode. Knows nothing of the screen.
class LineBuffer {
public:
  static constexpr std::size_t kMaxLength = 255;

  const std::string& text() const { return text_; }
  std::size_t position() const { return position_; }
  bool insertMode() const { return insertMode_; }
  void setInsertMode(bool on) { insertMode_ = on; }
  void toggleInsertMode() { insertMode_ = !insertMode_; }

  // Replaces the character at the position (overwrite mode) or inserts it there (insert mode)
  // and moves behind it. Returns false, changing nothing, when the line would grow too long.
  bool type(char character);
  // Types spaces up to the next position that is a multiple of 8, at least one. Returns false
  // when the line filled up on the way.
  bool tab();

  void moveLeft();
  // Behind the last character, appends a space instead. Returns false when the line is full.
  bool moveRight();
  void moveHome() { position_ = 0; }
  void moveEnd() { position_ = text_.size(); }
  // To the start of the word before the position, or the start of the line.
  void moveWordLeft();
  // To the start of the next word, or the end of the line.
  void moveWordRight();

  // The character left of the position; at the first position, the one at it.
  void deleteLeft();
  void deleteAtPosition();
  void deleteToEnd() { text_.erase(position_); }
  void erase();

private:
  bool atWordCharacter(std::size_t index) const;

  std::string text_;
  std::size_t position_ = 0;
  bool insertMode_ = false;
};

}  // namespace qm
