/*
 * Turns the program's drawing and keyboard calls into changes of a screen model and reads of the
 * terminal. Printing, clearing and tabbing end in afterOutput(), which presents only when the
 * pacer finds a frame due. Moving the cursor, setting the colour and ringing the bell touch the
 * model alone and wait for a later present.
 */
#include "console/Console.h"

#include "console/Attribute.h"
#include "console/Failure.h"
#include "console/LineEditor.h"
#include "console/Printer.h"

namespace qm {
namespace {

[[noreturn]] void illegalFunctionCall(std::uint32_t site) {
  throw ProgramFailure(message::kIllegalFunctionCall, site);
}

}  // namespace

void Console::initScreen() {
  // The emulated screen is always the 80 x 25 colour text screen, so nothing changes.
}

void Console::setColor(int foreground, int background) {
  // attribute::make() only masks its arguments, so an unchecked foreground of 32 would come out as
  // 0, black.
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    illegalFunctionCall(site::kSetColor);
  }
  screen_.setAttribute(attribute::make(foreground, background));
}

void Console::clearScreen() {
  screen_.clear();
  afterOutput();
}

void Console::locate(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    illegalFunctionCall(site::kLocate);
  }
  screen_.moveTo(row, column);
}

void Console::print(std::string_view text) {
  printText(screen_, text);
  afterOutput();
}

void Console::printLine(std::string_view text) {
  printTextLine(screen_, text);
  afterOutput();
}

void Console::tab(int column) {
  if (column < 1 || column > kScreenColumns) illegalFunctionCall(site::kTab);
  tabToColumn(screen_, column);
  afterOutput();
}

void Console::printRecordNumber(std::int64_t number) {
  // Without qm:: the name would find this member instead of the free function.
  qm::printRecordNumber(screen_, number);
  afterOutput();
}

void Console::printRecordLine(const RecordLine& line) {
  qm::printRecordLine(screen_, line);
  afterOutput();
}

std::string Console::repeatChar(int count, int code) {
  // A negative count would become a huge size in the cast below; 0 is allowed and gives an empty
  // string.
  if (count < 0 || code < 0 || code > 255) illegalFunctionCall(site::kCharacterCode);
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

std::string Console::chr(int code) {
  return repeatChar(1, code);
}

KeyValue Console::pollKey() {
  return terminal_.readKey();
}

KeyValue Console::waitKey() {
  for (;;) {
    // A key already waiting is returned without a present, so typed-ahead keys cost no redraw.
    KeyValue key = pollKey();
    if (!key.empty()) return key;
    present();
    terminal_.waitForInput();
  }
}

void Console::discardTypeahead() {
  terminal_.discardTypeahead();
}

void Console::pause(std::chrono::milliseconds duration) {
  present();
  terminal_.pause(duration);
}

void Console::beep() {
  screen_.ringBell();
}

std::string Console::readLine() {
  // Reading through waitKey() brings the edited line to the terminal before each blocking wait.
  LineEditor editor(screen_, [this] { return waitKey(); });
  return editor.read();
}

void Console::present() {
  listing_.draw(screen_);  // the lines a listing holds back are on the screen the terminal shows
  terminal_.present(screen_);
  // The clock is read after the terminal's work, so the next frame interval counts from its end.
  pacer_.presented(terminal_.now());
}

void Console::afterOutput() {
  if (pacer_.frameDueAfterOutput([this] { return terminal_.now(); })) present();
}

}  // namespace qm
