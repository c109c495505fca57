#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/FramePacer.h"
#include "console/KeyValue.h"
#include "console/RecordLine.h"
#include "console/RecordListing.h"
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
  explicit Console(Terminal& terminal) : terminal_(terminal), pacer_(terminal.now()) {}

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
  // Lists the records of the runs `nextRun` gives (std::optional<RecordRun>), each run newest
  // record first, until it gives none. Whenever the terminal is brought up to date, and whichever
  // way the call ends (`nextRun` failing included), the screen is exactly what printing the
  // record line of every record listed would have left (see RecordListing). A run's bytes need
  // last only until the next call of `nextRun`.
  template <typename NextRun>
  void listRecords(NextRun nextRun);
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
  void afterOutput();

  Terminal& terminal_;
  Screen screen_;
  RecordListing listing_;  // holds no line but inside listRecords; present() draws them
  FramePacer pacer_;
};

template <typename NextRun>
void Console::listRecords(NextRun nextRun) {
  try {
    while (const std::optional<RecordRun> run = nextRun()) {
      listing_.list(screen_, *run);
      afterOutput();
    }
  } catch (...) {
    // A failure (a bad sector, say) ends the program with its message at the cursor: below the
    // lines listed before it, as when every line is drawn.
    listing_.draw(screen_);
    throw;
  }
  listing_.draw(screen_);
}

}  // namespace qm
