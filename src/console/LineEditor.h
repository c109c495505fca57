#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/KeyValue.h"
#include "console/LineBuffer.h"
#include "console/Screen.h"

namespace qm {

// The string a typed line stands for: the line without its leading and trailing blanks, or,
// when it starts with a double quote, everything up to the next double quote (or the end of the
// line), commas included. Nothing when the line holds a comma outside quotes or more than
// blanks after the closing quote: then it has to be typed again.
std::optional<std::string> parseInputLine(std::string_view line);

// The one-line editor of the search prompt: "? ", then up to 255 characters edited in place
// and echoed behind it, then the typed line turned into a string (asking again while that
// fails). Throws BreakRequested on Ctrl-C after writing "*Break*" behind the typed text.
class LineEditor {
public:
  // `nextKey` blocks until a key is typed and returns its key value.
  LineEditor(Screen& screen, std::function<KeyValue()> nextKey)
      : screen_(screen), nextKey_(std::move(nextKey)) {}

  std::string read();

private:
  enum class KeyOutcome { editing, lineEnded };
  struct CellPosition {
    int row;
    int column;
  };

  // One prompt and its line, up to Enter and the new line behind it.
  std::string editLine();
  void startLine();
  KeyValue nextKeyAtEditingPosition();
  KeyOutcome handleKey(const KeyValue& key);
  [[noreturn]] void breakLine();
  void redoFromStart();

  void echoChanges(const std::string& before);
  void putGlyph(std::size_t index, char character);
  // Where character `index` of the line stands, laid out like printed text from the start.
  CellPosition cellOf(std::size_t index);
  void addRow();
  // The cursor where printing the line would have left it.
  void moveBehindLine();

  Screen& screen_;
  std::function<KeyValue()> nextKey_;
  LineBuffer buffer_;
  // The screen row of each 80-column stretch of the line, the first one holding the start
  // position; rows move up as the window scrolls under them.
  std::vector<int> rows_;
  int startColumn_ = 1;  // the pending-wrap column when the prompt filled its row
};

}  // namespace qm
