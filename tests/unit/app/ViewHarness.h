#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FakeFileSystem.h"
#include "ScriptedTerminal.h"
#include "app/NamedLog.h"
#include "app/RecordMatcher.h"
#include "app/ViewMode.h"
#include "app/ViewScreen.h"
#include "console/Canvas.h"
#include "console/Display.h"
#include "console/KeyValue.h"

namespace qm::test {

inline const KeyValue kUp = extendedKey(scan::kUp);
inline const KeyValue kDown = extendedKey(scan::kDown);
inline const KeyValue kPageUp = extendedKey(scan::kPageUp);
inline const KeyValue kPageDown = extendedKey(scan::kPageDown);
inline const KeyValue kHome = extendedKey(scan::kHome);
inline const KeyValue kEnd = extendedKey(scan::kEnd);
inline const KeyValue kEnter(1, key::kEnter);
inline const KeyValue kEsc(1, key::kEscape);

// The viewer on `CALLERS` of a file system in memory, with a scripted keyboard: type the keys,
// look, and the run ends with a quit added at the end of the script.
struct ViewHarness {
  FakeFileSystem files;
  ScriptedTerminal terminal;
  RecordMatcher::Case searchCase = RecordMatcher::Case::exact;

  // Each byte of `text`, then Enter: a prompt's answer.
  void answer(std::string_view prompt, const std::string& text) {
    terminal.typeText(std::string(prompt));
    terminal.typeText(text);
    terminal.type(kEnter);
  }
  void keysThenLook(const std::vector<KeyValue>& keys) {
    for (const KeyValue& key : keys)
      terminal.type(key);
    terminal.look();
  }

  void run() {
    terminal.type("q");
    Display display(terminal);
    ViewMode mode(display, files, NamedLog::open(files, FakeFileSystem::callersPath()), searchCase);
    mode.run();
  }

  const Canvas& last() const { return terminal.lastCanvasWait(); }
};

inline std::string canvasRow(const Canvas& canvas, int row) {
  const auto bytes = canvas.characters(row);
  return {bytes.begin(), bytes.end()};
}

inline std::string trimmedCanvasRow(const Canvas& canvas, int row) {
  std::string text = canvasRow(canvas, row);
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// The number a record row starts with; 0 for a row that shows none.
inline long long rowNumber(const Canvas& canvas, int row) {
  const std::string text = canvasRow(canvas, row);
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos || text[start] < '0' || text[start] > '9') return 0;
  return std::stoll(text.substr(start));
}

// The record numbers of the rows above the status row, top to bottom, 0 for a blank row.
inline std::vector<long long> rowNumbers(const Canvas& canvas) {
  std::vector<long long> numbers;
  for (int row = 1; row < canvas.rows(); ++row)
    numbers.push_back(rowNumber(canvas, row));
  return numbers;
}

// The rows drawn as the current record.
inline std::vector<long long> currentRecords(const Canvas& canvas) {
  std::vector<long long> current;
  for (int row = 1; row < canvas.rows(); ++row) {
    if (canvas.cell(row, 1).attribute == view_look::kCurrent) {
      current.push_back(rowNumber(canvas, row));
    }
  }
  return current;
}

inline std::string statusRow(const Canvas& canvas) {
  return trimmedCanvasRow(canvas, canvas.rows());
}

}  // namespace qm::test
