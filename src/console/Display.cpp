#include "console/Display.h"

#include <algorithm>

#include "console/Attribute.h"

namespace qm {

bool Display::fit() {
  const Terminal::Size size = terminal_.size();
  const int rows = std::max(size.rows, kScreenRows);
  const int columns = std::max(size.columns, kScreenColumns);
  if (rows == canvas_.rows() && columns == canvas_.columns()) return false;
  canvas_.resize(rows, columns, attribute::kStartup);
  return true;
}

KeyValue Display::waitKey(const Draw& draw) {
  for (;;) {
    KeyValue key = pollKey();
    if (!key.empty()) return key;
    show(draw);
    terminal_.waitForInput();
  }
}

KeyValue Display::waitKeyOr(const Draw& draw, int descriptor,
                            std::optional<std::chrono::milliseconds> timeout) {
  KeyValue key = pollKey();
  if (!key.empty()) return key;
  show(draw);
  terminal_.waitForInputOr(descriptor, timeout);
  return pollKey();
}

void Display::show(const Draw& draw) {
  fit();
  draw(canvas_);
  terminal_.presentCanvas(canvas_);
}

}  // namespace qm
