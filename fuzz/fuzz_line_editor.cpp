// Any key sequence typed into the line editor from any cursor position. Keys come from the
// input one byte each, or NUL and a byte for an extended key; once the input is spent every
// further key is Enter. The editor must return a line of at most 255 characters (or break on
// Ctrl-C), keep the cursor on the screen, leave row 25 alone when it started above it, show
// the returned text on the screen, and never keep asking for keys once Enter is pressed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "console/Cell.h"
#include "console/Failure.h"
#include "console/KeyValue.h"
#include "console/LineEditor.h"
#include "console/Screen.h"

namespace qm::fuzz {
namespace {

// Enough Enters to end a line and the prompt that a "Redo from start" brings.
constexpr int kMaxKeysAfterInput = 1000;
constexpr std::size_t kMaxLineLength = 255;

// The editor asked for more keys than any line can take: it does not end.
struct EditorKeepsAsking {};

std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column)
    text += static_cast<char>(screen.cell(row, column).character);
  return text;
}

// The text window's rows one after another, as wrapping lines run through them.
std::string windowText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= kWindowRows; ++row)
    text += rowText(screen, row);
  return text;
}

class Keyboard {
public:
  Keyboard(FuzzInput& input, const Screen& screen, bool guardStatusRow)
      : input_(input),
        screen_(screen),
        guardStatusRow_(guardStatusRow),
        statusRow_(rowText(screen, kStatusRow)) {}

  KeyValue next() {
    checkWaitingScreen();
    if (!input_.empty()) {
      const std::uint8_t first = input_.byte();
      if (first != 0) return KeyValue(1, static_cast<char>(first));
      if (!input_.empty()) return extendedKey(input_.byte());
    }
    if (++keysAfterInput_ > kMaxKeysAfterInput) throw EditorKeepsAsking{};
    return KeyValue(1, key::kEnter);
  }

  void checkStatusRow() const {
    if (guardStatusRow_) {
      require(rowText(screen_, kStatusRow) == statusRow_, "row 25 untouched from above it");
    }
  }

private:
  void checkWaitingScreen() const {
    require(screen_.cursorVisible(), "cursor visible while waiting for a key");
    require(screen_.row() >= 1 && screen_.row() <= kScreenRows, "waiting on a screen row");
    require(screen_.column() >= 1 && screen_.column() <= kScreenColumns,
            "waiting on a screen column");
    checkStatusRow();
  }

  FuzzInput& input_;
  const Screen& screen_;
  bool guardStatusRow_;
  std::string statusRow_;
  int keysAfterInput_ = 0;
};

void checkCursorAfterReading(const Screen& screen) {
  require(!screen.cursorVisible(), "cursor hidden once the line is read");
  require(screen.row() >= 1 && screen.row() <= kScreenRows, "cursor row in 1-25");
  require(screen.column() >= 1 && screen.column() <= Screen::kPendingWrapColumn,
          "cursor column in 1-81");
}

void checkBreak(const Screen& screen) {
  constexpr std::string_view kBreak = "*Break*";
  const int column = screen.column();
  require(column > static_cast<int>(kBreak.size()), "*Break* ends at the cursor");
  const std::string row = rowText(screen, screen.row());
  require(std::string_view(row).substr(static_cast<std::size_t>(column - 1) - kBreak.size(),
                                       kBreak.size()) == kBreak,
          "*Break* written behind the line");
}

}  // namespace
}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::fuzz;

  FuzzInput input(data, size);
  Screen screen = screenFromInput(input);
  const bool startsInWindow = screen.row() <= kWindowRows;

  Keyboard keyboard(input, screen, startsInWindow);
  LineEditor editor(screen, [&] { return keyboard.next(); });
  try {
    const std::string line = editor.read();
    require(line.size() <= kMaxLineLength, "at most 255 characters");
    // The last line typed, wrapped through the window, holds the returned text.
    if (startsInWindow) {
      require(windowText(screen).find(line) != std::string::npos, "returned text is on screen");
    }
  } catch (const BreakRequested&) {
    checkBreak(screen);
  } catch (const EditorKeepsAsking&) {
    __builtin_trap();
  }
  checkCursorAfterReading(screen);
  keyboard.checkStatusRow();
  return 0;
}
