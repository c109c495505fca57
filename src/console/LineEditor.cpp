#include "console/LineEditor.h"

#include "console/Printer.h"

namespace qm {

// Placeholder until the editor lands: reads characters up to Enter.
std::string LineEditor::read() {
  printText(screen_, "? ");
  std::string line;
  for (;;) {
    const KeyValue key = nextKey_();
    if (key.size() == 1 && key[0] == key::kEnter) break;
    if (key.size() == 1) {
      line += key;
      printText(screen_, key);
    }
  }
  screen_.newLine();
  return line;
}

}  // namespace qm
