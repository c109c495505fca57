#pragma once

#include <functional>
#include <string>

#include "console/KeyValue.h"
#include "console/Screen.h"

namespace qm {

// The one-line editor of the search prompt: "? ", then up to 255 characters edited in place
// and echoed at the cursor, then the typed line turned into a string. Throws BreakRequested on
// Ctrl-C after writing "*Break*" behind the typed text.
class LineEditor {
public:
  // `nextKey` blocks until a key is typed and returns its key value.
  LineEditor(Screen& screen, std::function<KeyValue()> nextKey)
      : screen_(screen), nextKey_(std::move(nextKey)) {}

  std::string read();

private:
  Screen& screen_;
  std::function<KeyValue()> nextKey_;
};

}  // namespace qm
