/*
 * Reads one line from the keyboard, echoing it on the screen, and turns it into a string,
 * prompting again while the text cannot be parsed. Each key value is mapped to an action, the
 * action changes the LineBuffer, and the difference between the old and new text is written to the
 * screen cells. The buffer alone decides what the line holds; the rows and start column recorded
 * at the prompt only translate its indexes into screen positions. That makes startLine a
 * precondition for the rest of the editing, and the recorded rows must follow every scroll the
 * editor causes.
 */
#include "console/LineEditor.h"

#include <algorithm>
#include <cstdint>

#include "console/Cell.h"
#include "console/Failure.h"
#include "console/Printer.h"

namespace qm {
namespace {

constexpr std::string_view kBlanks = " \t";

enum class EditAction {
  ignore,
  beep,
  type,
  toggleInsert,
  left,
  right,
  home,
  end,
  wordLeft,
  wordRight,
  deleteLeft,
  deleteAtCursor,
  deleteToEnd,
  tab,
  erase,
  enter,
  breakLine,
};

// refused rings the bell but does not promise an unchanged line: a Tab that fills the line on its
// way has already typed some spaces.
enum class KeyEffect { edited, refused, lineEnded, breakRequested };

bool isAltLetter(unsigned char scanCode) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (altLetterScanCode(letter) == scanCode) return true;
  }
  return false;
}

EditAction extendedKeyAction(unsigned char scanCode) {
  switch (scanCode) {
    case scan::kInsert:
      return EditAction::toggleInsert;
    case scan::kLeft:
      return EditAction::left;
    case scan::kRight:
      return EditAction::right;
    case scan::kHome:
      return EditAction::home;
    case scan::kEnd:
      return EditAction::end;
    case scan::kCtrlLeft:
      return EditAction::wordLeft;
    case scan::kCtrlRight:
      return EditAction::wordRight;
    case scan::kDelete:
      return EditAction::deleteAtCursor;
    case scan::kCtrlEnd:
      return EditAction::deleteToEnd;
    case scan::kUp:
    case scan::kDown:
    case scan::kPageUp:
    case scan::kPageDown:
      return EditAction::beep;
    default:
      return isAltLetter(scanCode) ? EditAction::beep : EditAction::ignore;
  }
}

EditAction byteKeyAction(unsigned char byte) {
  switch (byte) {
    case key::kCtrlC:
      return EditAction::breakLine;
    case 7:  // Ctrl-G
    case 12:
      return EditAction::beep;  // Ctrl-L
    case key::kBackspace:
      return EditAction::deleteLeft;
    case key::kTab:
      return EditAction::tab;
    case key::kEnter:
      return EditAction::enter;
    case key::kEscape:
      return EditAction::erase;
    // Ctrl-A, Ctrl-D, Ctrl-O, Ctrl-P, Ctrl-Q, Ctrl-S, Ctrl-V to Ctrl-Z: taken as characters.
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return EditAction::type;
    default:
      // The byte is unsigned, so codes from 128 up count as characters here and not as negative
      // values below 32.
      return byte >= 32 ? EditAction::type : EditAction::ignore;
  }
}

EditAction actionOf(const KeyValue& key) {
  if (isExtended(key)) return extendedKeyAction(scanCodeOf(key));
  // Only a one-byte value can become a typed character, so perform may take the first byte of the
  // key as the whole character.
  if (key.size() != 1) return EditAction::ignore;
  return byteKeyAction(static_cast<unsigned char>(key[0]));
}

// Backspace, Tab, Insert and Delete keep the insert mode, and so do typed characters and keys
// that only beep or are ignored; every other editing key ends it.
bool endsInsertMode(EditAction action) {
  switch (action) {
    case EditAction::left:
    case EditAction::right:
    case EditAction::home:
    case EditAction::end:
    case EditAction::wordLeft:
    case EditAction::wordRight:
    case EditAction::deleteToEnd:
    case EditAction::erase:
    case EditAction::enter:
      return true;
    default:
      return false;
  }
}

KeyEffect edited(bool taken) {
  return taken ? KeyEffect::edited : KeyEffect::refused;
}

KeyEffect perform(LineBuffer& buffer, EditAction action, char typed) {
  switch (action) {
    case EditAction::ignore:
      break;
    case EditAction::beep:
      return KeyEffect::refused;
    case EditAction::type:
      return edited(buffer.type(typed));
    case EditAction::toggleInsert:
      buffer.toggleInsertMode();
      break;
    case EditAction::left:
      buffer.moveLeft();
      break;
    case EditAction::right:
      return edited(buffer.moveRight());
    case EditAction::home:
      buffer.moveHome();
      break;
    case EditAction::end:
      buffer.moveEnd();
      break;
    case EditAction::wordLeft:
      buffer.moveWordLeft();
      break;
    case EditAction::wordRight:
      buffer.moveWordRight();
      break;
    case EditAction::deleteLeft:
      buffer.deleteLeft();
      break;
    case EditAction::deleteAtCursor:
      buffer.deleteAtPosition();
      break;
    case EditAction::deleteToEnd:
      buffer.deleteToEnd();
      break;
    case EditAction::tab:
      return edited(buffer.tab());
    case EditAction::erase:
      buffer.erase();
      break;
    case EditAction::enter:
      return KeyEffect::lineEnded;
    case EditAction::breakLine:
      return KeyEffect::breakRequested;
  }
  return KeyEffect::edited;
}

// What one key does to the line being edited.
KeyEffect applyKey(LineBuffer& buffer, const KeyValue& key) {
  const EditAction action = actionOf(key);
  // The mode ends before the action runs, so even Enter leaves the buffer in overwrite mode.
  if (endsInsertMode(action)) buffer.setInsertMode(false);
  // An empty key has no first byte to read; the NUL passed for it only fills the parameter.
  return perform(buffer, action, key.empty() ? '\0' : key[0]);
}

std::optional<std::string> quotedValue(std::string_view afterQuote) {
  const std::size_t close = afterQuote.find('"');
  // Without a closing quote the rest of the line is the value, trailing blanks included, since
  // they are trimmed only from unquoted text.
  if (close == std::string_view::npos) return std::string(afterQuote);
  // For "a,b" followed by blanks the value is a,b; with an x after the closing quote the line is
  // rejected.
  if (afterQuote.find_first_not_of(kBlanks, close + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(afterQuote.substr(0, close));
}

// The editor's cursor is shown only while it waits for a key.
class CursorHider {
public:
  explicit CursorHider(Screen& screen) : screen_(screen) {}
  CursorHider(const CursorHider&) = delete;
  CursorHider& operator=(const CursorHider&) = delete;
  // Being a destructor, this also runs when BreakRequested is thrown out of read, so no exit
  // leaves the editing cursor showing.
  ~CursorHider() { screen_.hideCursor(); }

private:
  Screen& screen_;
};

}  // namespace

std::optional<std::string> parseInputLine(std::string_view line) {
  const std::size_t begin = line.find_first_not_of(kBlanks);
  // A blank line is a valid answer, the empty string, and not a reason to ask again.
  if (begin == std::string_view::npos) return std::string();
  line.remove_prefix(begin);
  if (line.front() == '"') return quotedValue(line.substr(1));
  line = line.substr(0, line.find_last_not_of(kBlanks) + 1);
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(line);
}

std::string LineEditor::read() {
  const CursorHider hider(screen_);
  for (;;) {
    // The view refers to the temporary string from editLine, which lives until the end of this
    // statement; the parsed result is a string of its own.
    std::optional<std::string> value = parseInputLine(editLine());
    if (value) return *std::move(value);
    redoFromStart();
  }
}

std::string LineEditor::editLine() {
  startLine();
  while (handleKey(nextKeyAtEditingPosition()) == KeyOutcome::editing) {
  }
  moveBehindLine();
  screen_.newLine();
  return buffer_.text();
}

void LineEditor::startLine() {
  printText(screen_, "? ");
  // A fresh buffer also resets the position and the insert mode, so nothing carries over from a
  // rejected line.
  buffer_ = LineBuffer();
  rows_.assign(1, screen_.row());
  startColumn_ = screen_.column();
}

KeyValue LineEditor::nextKeyAtEditingPosition() {
  // Looking up the cell may add a row and scroll the window, so it comes before the cursor is
  // moved. Behind the last character it can be the first cell of a row not used yet.
  const CellPosition at = cellOf(buffer_.position());
  screen_.moveTo(at.row, at.column);
  screen_.showCursor(buffer_.insertMode() ? CursorShape::block : CursorShape::underline);
  return nextKey_();
}

LineEditor::KeyOutcome LineEditor::handleKey(const KeyValue& key) {
  // The old text is copied before the key is applied, because echoChanges needs both versions to
  // find what to redraw.
  const std::string before = buffer_.text();
  switch (applyKey(buffer_, key)) {
    case KeyEffect::edited:
      break;
    case KeyEffect::refused:
      screen_.ringBell();
      break;
    case KeyEffect::lineEnded:
      return KeyOutcome::lineEnded;
    case KeyEffect::breakRequested:
      breakLine();
  }
  // Runs after a refused key too, to show the spaces of a Tab that failed partway.
  echoChanges(before);
  return KeyOutcome::editing;
}

void LineEditor::breakLine() {
  moveBehindLine();
  printText(screen_, "*Break*");
  throw BreakRequested{};
}

void LineEditor::redoFromStart() {
  screen_.newLine();
  printTextLine(screen_, "Redo from start");
}

void LineEditor::echoChanges(const std::string& before) {
  const std::string& after = buffer_.text();
  const auto firstChange = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
  // Drawing starts at the first difference. Deleting b from abcd gives acd, so c and d are written
  // at indexes 1 and 2, and the loop below blanks index 3.
  for (std::size_t i = static_cast<std::size_t>(firstChange.second - after.begin());
       i < after.size(); ++i) {
    putGlyph(i, after[i]);
  }
  for (std::size_t i = after.size(); i < before.size(); ++i)
    putGlyph(i, ' ');
}

void LineEditor::putGlyph(std::size_t index, char character) {
  // The position is looked up first, since that may scroll the grid about to be written.
  const CellPosition at = cellOf(index);
  screen_.grid().setCell(at.row, at.column,
                         Cell{static_cast<std::uint8_t>(character), screen_.attribute()});
}

LineEditor::CellPosition LineEditor::cellOf(std::size_t index) {
  // With the start in column 3, index 77 gives offset 79, column 80 of the first row; index 78
  // gives offset 80, column 1 of the second. A start column of 81 puts index 0 on the second row.
  const std::size_t offset = static_cast<std::size_t>(startColumn_ - 1) + index;
  const std::size_t stretch = offset / kScreenColumns;
  while (rows_.size() <= stretch)
    addRow();
  return CellPosition{rows_[stretch], static_cast<int>(offset % kScreenColumns) + 1};
}

void LineEditor::addRow() {
  // Noted before the new line is made, as the cursor's row afterwards does not tell whether the
  // window scrolled.
  const bool scrolls = rows_.back() >= kWindowRows;
  screen_.moveTo(rows_.back(), 1);
  screen_.newLine();
  if (scrolls) {
    for (int& row : rows_) {
      // Only rows inside the window move up with it; a row below the window keeps its number.
      if (row <= kWindowRows) --row;
    }
  }
  rows_.push_back(screen_.row());
}

void LineEditor::moveBehindLine() {
  const std::size_t length = buffer_.text().size();
  if (length == 0) {
    screen_.moveTo(rows_.front(), startColumn_);
    return;
  }
  // Going one column past the last character, instead of asking for the cell behind it, avoids
  // opening another row. When the text ends in column 80 the cursor is left at 81, still on the
  // same row.
  const CellPosition last = cellOf(length - 1);
  screen_.moveTo(last.row, last.column + 1);
}

}  // namespace qm
