#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/FramePacer.h"
#include "console/HeldRecordLines.h"
#include "console/KeyValue.h"
#include "console/RecordLine.h"
#include "console/Screen.h"
#include "console/Terminal.h"

namespace qm {

// The program's whole contact with the user: the text screen, the keyboard, the line editor and
// the bell, with the operations the application draws and reads with. Arguments outside the
// screen's ranges fail with "Illegal function call".
//
// Output lands on the screen model at once; the terminal is brought up to date before every
// wait for a key and at the frame pace (FramePacer) while the program prints without waiting.
class Console {
public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  void initScreen();
  void setColor(int foreground, int background);
  void clearScreen();
  void locate(int row, int column);
  void print(std::string_view text);
  void printLine(std::string_view text = {});
  void tab(int column);
  // The record line (see RecordLine.h), and its first half.
  void printRecordNumber(std::int64_t number);
  void printRecordLine(const RecordLine& line);
  // Prints the record lines of a listing, as `nextLine` gives them, until it gives none. The
  // screen is left as printing each of them would leave it, but lines that would only scroll
  // off the window unseen are never drawn. Whichever way the call ends (`nextLine` failing
  // included), every line given before is on the screen. A line's text need last only until
  // the next call of `nextLine`.
  template <typename NextLine>
  void printRecordLines(NextLine nextLine);
  static std::string repeatChar(int count, int code);
  static std::string chr(int code);

  // The next waiting key value, or empty at once.
  KeyValue pollKey();
  // Polls until a key value is not empty, blocking on the terminal in between.
  KeyValue waitKey();
  void discardTypeahead();
  void pause(std::chrono::milliseconds duration);
  void beep();
  // The line editor of the search prompt; returns the typed string.
  std::string readLine();

  // Brings the terminal up to date now.
  void present();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

private:
  // Holds the line back where it may be; else draws what is held, then the line.
  void listRecordLine(const RecordLine& line);
  void drawHeldLines();
  void afterOutput();

  Terminal& terminal_;
  Screen screen_;
  HeldRecordLines heldLines_;  // none held but inside printRecordLines
  std::size_t linesHeldSinceDraw_ = 0;
  FramePacer pacer_;
};

template <typename NextLine>
void Console::printRecordLines(NextLine nextLine) {
  try {
    while (const std::optional<RecordLine> line = nextLine())
      listRecordLine(*line);
  } catch (...) {
    // A failure (a bad sector, say) ends the program with its message at the cursor: below the
    // lines listed before it, as when every line is drawn.
    drawHeldLines();
    throw;
  }
  drawHeldLines();
}

}  // namespace qm
