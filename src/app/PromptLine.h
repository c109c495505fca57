#pragma once

#include <string>

#include "console/Canvas.h"
#include "console/KeyValue.h"
#include "console/LineBuffer.h"

namespace qm {

// A prompt of the viewer: a one-line editor on the status row, its label, then the text typed
// (inserted at the cursor), scrolled sideways where it is wider than the row.
class PromptLine {
public:
  enum class Outcome {
    edited,
    refused,    // a key that does nothing here; the line is full
    taken,      // Enter
    cancelled,  // Esc, Ctrl-C, Ctrl-G, or Backspace on an empty line
  };

  explicit PromptLine(std::string label);

  Outcome take(const KeyValue& key);
  const std::string& text() const { return buffer_.text(); }

  // The label, the text and the cursor on the canvas's last row.
  void draw(Canvas& canvas) const;

private:
  Outcome takeExtended(unsigned char scanCode);
  Outcome takeByte(unsigned char byte);

  std::string label_;
  LineBuffer buffer_;
};

}  // namespace qm
