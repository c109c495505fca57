#include "host/TerminfoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "codec/ColorMapping.h"
#include "codec/KeyDecoder.h"
#include "codec/KeySequences.h"
#include "host/GlyphTable.h"
#include "host/LocaleEncoding.h"
#include "host/PollTimeout.h"
#include "host/ScreenPainter.h"
#include "host/SignalGuard.h"
#include "host/SystemError.h"
#include "host/Terminfo.h"
#include "host/TtyInput.h"
#include "host/Typeahead.h"
#include "host/WriteWhole.h"

namespace qm {
namespace {

using Clock = Terminal::Clock;

// DECSCUSR shapes: blinking underline and blinking block, like the text screen's cursor.
constexpr int kUnderlineShape = 3;
constexpr int kBlockShape = 1;

// The largest screen taken from the environment's LINES and COLUMNS: no terminal has more.
constexpr long kMaxScreenSide = 32767;
constexpr long kMaxScreenCells = 1'000'000;

// The size assumed when neither the terminal, the environment nor the entry gives one.
constexpr int kDefaultRows = 24;
constexpr int kDefaultColumns = 80;

bool localeIsUtf8() {
  return localeEncoding() == TextEncoding::utf8;
}

// Text from outside, as it may go into a message.
std::string outside(std::string_view text) {
  return escapedForLocale(text);
}

// A number in the environment as curses reads it (any base strtol knows, nothing after it), or
// none; it counts when it is above 0.
std::optional<long> environmentNumber(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || errno != 0 || value <= 0 || value > INT_MAX) {
    return std::nullopt;
  }
  return value;
}

// LINES and COLUMNS in the environment override the terminal's own size. A size no terminal
// has is refused, saying so.
bool environmentSizeUsable(int fd, std::string& why) {
  const std::optional<long> lines = environmentNumber("LINES");
  const std::optional<long> columns = environmentNumber("COLUMNS");
  if (!lines && !columns) return true;
  winsize size{};
  ::ioctl(fd, TIOCGWINSZ, &size);
  const long rows = lines.value_or(size.ws_row);
  const long cols = columns.value_or(size.ws_col);
  if (rows <= kMaxScreenSide && cols <= kMaxScreenSide && rows * cols <= kMaxScreenCells) {
    return true;
  }
  std::string given;
  if (lines) given = "LINES=" + std::to_string(*lines);
  if (columns) given += (given.empty() ? "COLUMNS=" : " and COLUMNS=") + std::to_string(*columns);
  why = "the screen size that " + given + " in the environment give" +
        (lines && columns ? "" : "s") + ", " + std::to_string(rows) + " rows by " +
        std::to_string(cols) + " columns, is too large (at most " +
        std::to_string(kMaxScreenCells) + " cells); unset them or give the terminal's real size";
  return false;
}

// The terminal's size at the start: the environment's LINES and COLUMNS where set, else the
// terminal's own, else its terminfo entry's.
void startSize(int fd, const TerminalCapabilities& terminal, int& rows, int& columns) {
  winsize size{};
  const bool known = ::ioctl(fd, TIOCGWINSZ, &size) == 0;
  const auto pick = [](std::optional<long> fromEnvironment, int fromTerminal, int fromEntry,
                       int fallback) {
    if (fromEnvironment) return static_cast<int>(*fromEnvironment);
    if (fromTerminal > 0) return fromTerminal;
    return fromEntry > 0 ? fromEntry : fallback;
  };
  rows =
      pick(environmentNumber("LINES"), known ? size.ws_row : 0, terminal.entryRows, kDefaultRows);
  columns = pick(environmentNumber("COLUMNS"), known ? size.ws_col : 0, terminal.entryColumns,
                 kDefaultColumns);
}

// NO_COLOR set to anything but the empty string asks for no colours (no-color.org).
bool coloursRefused() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor != nullptr && *noColor != '\0';
}

// The colours the screen is drawn with: none where the user refuses them, else as many of the
// terminal's as the screen can use.
ColorDepth colorDepthOf(const TerminalCapabilities& terminal) {
  if (coloursRefused()) return ColorDepth::none;
  const bool setsColors =
      (!terminal.setForeground.empty() && !terminal.setBackground.empty()) ||
      (!terminal.setForegroundBgr.empty() && !terminal.setBackgroundBgr.empty());
  if (!setsColors || terminal.colors < 8) return ColorDepth::none;
  return terminal.colors >= 16 ? ColorDepth::sixteen : ColorDepth::eight;
}

// Splits `text` into lines of at most `width` characters at spaces (a longer word is cut).
std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  const std::size_t limit = static_cast<std::size_t>(std::max(width, 1));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(start + limit, text.size());
    if (end < text.size()) {
      const std::size_t space = text.rfind(' ', end);
      if (space != std::string::npos && space > start) end = space;
    }
    lines.push_back(text.substr(start, end - start));
    start = end;
    while (start < text.size() && text[start] == ' ')
      ++start;
  }
  return lines;
}

}  // namespace

struct TerminfoTerminal::Impl {
  enum class Cursor { hidden, underline, block };

  bool start(std::string& why);
  void setUpModes();
  KeyDecoder keyDecoder(bool utf8) const;
  void setUpCursorShapes();
  std::string leaveSequence() const;
  void writeToTerminal(const std::string& text);

  void serviceEvents();
  void reenterProgramMode();
  void redrawAll();
  void drawShown(std::string& out);
  void draw(const Screen& screen, std::string& out);
  void draw(const Canvas& canvas, std::string& out);
  // Shows the cursor of a model at `row`, `column` (from 1), or hides it.
  void placeCursor(bool visible, CursorShape shape, int row, int column, std::string& out);
  void ringBells(std::uint64_t count, std::uint64_t& rung, std::string& out) const;
  void drawNotice(std::string& out);
  void setCursor(Cursor wanted, std::string& out);

  void giveBack();

  int fd = -1;
  termios shellModes{};
  termios programModes{};
  TerminalCapabilities terminal;
  std::optional<ScreenPainter> painter;
  std::optional<TtyInput> input;
  std::optional<SignalGuard> guard;
  std::string underlineShape;
  std::string blockShape;
  Cursor cursor = Cursor::hidden;
  int rows = 0;
  int columns = 0;

  // The last screen or canvas presented, for redrawing at any time.
  std::variant<std::monostate, Screen, Canvas> shown;
  bool tooSmall = false;
  std::uint64_t screenBellsRung = 0;
  std::uint64_t canvasBellsRung = 0;
  bool taken = false;  // the terminal is in program mode, to be given back
  bool restored = false;
};

bool TerminfoTerminal::Impl::start(std::string& why) {
  fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = "there is no terminal to run in (cannot open /dev/tty: " + errorText(errno) + ")";
    return false;
  }
  if (::tcgetattr(fd, &shellModes) != 0) {
    why = "/dev/tty is not a terminal (" + errorText(errno) + ")";
    return false;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    why = "the terminal type is unknown: TERM is not set";
    return false;
  }
  const std::string shownType = "\"" + outside(type) + "\"";
  if (!environmentSizeUsable(fd, why)) return false;
  if (!loadTerminfo(type, fd)) {
    why = "cannot use terminal type " + shownType + ": no usable terminfo entry for it";
    return false;
  }
  terminal = loadedCapabilities();
  const bool utf8 = localeIsUtf8();
  KeyDecoder decoder = keyDecoder(utf8);
  unloadTerminfo();  // everything the program needs of the entry is read
  if (terminal.cursorAddress.empty()) {
    why = "terminal type " + shownType + " cannot place the cursor";
    return false;
  }

  const std::string lineDrawingPairs =
      terminal.enterLineDrawing.empty() ? "" : terminal.lineDrawingPairs;
  const auto oneColumnWide = [](char32_t character) {
    return ::wcwidth(static_cast<wchar_t>(character)) == 1;
  };
  painter.emplace(terminal, colorDepthOf(terminal),
                  glyphTable(utf8, oneColumnWide, lineDrawingPairs));
  startSize(fd, terminal, rows, columns);
  painter->setTerminalSize(rows, columns);

  // Before the program's own modes: what was typed ahead waits as the shell's modes queued it.
  const std::size_t typedAhead = endInputTranslation(fd, shellModes);
  setUpModes();
  input.emplace(fd, shellModes.c_iflag, typedAhead, std::move(decoder));
  setUpCursorShapes();
  guard.emplace(fd, leaveSequence(), shellModes);
  taken = true;
  // The alternate screen, the line-drawing set, no insert mode, keypad-transmit mode (which
  // the terminfo key strings describe), no cursor; then the whole terminal cleared.
  writeToTerminal(terminal.enterAlternateScreen + terminal.enableLineDrawing +
                  terminal.exitInsertMode + terminal.keypadOn + terminal.hideCursor);
  cursor = Cursor::hidden;
  redrawAll();
  return true;
}

void TerminfoTerminal::Impl::setUpModes() {
  // Every byte as typed: Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-V are keys, CR stays CR, bit 8 stays.
  termios modes{};
  if (::tcgetattr(fd, &modes) == 0) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(ISTRIP | IXON | ICRNL | INLCR | IGNCR | BRKINT | PARMRK);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &modes);
  }
  programModes = modes;
}

KeyDecoder TerminfoTerminal::Impl::keyDecoder(bool utf8) const {
  KeyDecoder decoder(utf8 ? KeyDecoder::Charset::utf8 : KeyDecoder::Charset::latin1);
  for (const TerminfoKey& key : terminfoKeys()) {
    const std::string sequence = terminfoString(key.capability);
    if (!sequence.empty()) decoder.addKeyString(sequence, extendedKey(key.scanCode));
  }
  return decoder;
}

void TerminfoTerminal::Impl::setUpCursorShapes() {
  if (terminal.setCursorShape.empty()) return;
  underlineShape = formatCapability(terminal.setCursorShape, kUnderlineShape);
  blockShape = formatCapability(terminal.setCursorShape, kBlockShape);
}

// What takes the terminal out of program mode when a signal leaves no time for more.
std::string TerminfoTerminal::Impl::leaveSequence() const {
  const TerminalCapabilities& t = terminal;
  return t.resetCursorShape + t.normalCursor + t.exitLineDrawing + t.exitAttributes +
         t.originalColors + t.keypadOff + t.exitAlternateScreen;
}

void TerminfoTerminal::Impl::writeToTerminal(const std::string& text) {
  // A write that fails is given up: there is nowhere to report it.
  int error = 0;
  writeWhole(fd, text, error);
}

void TerminfoTerminal::Impl::serviceEvents() {
  const SignalGuard::Events events = guard->takeEvents();
  if (events.resumed) reenterProgramMode();
  if (events.resized || events.resumed) redrawAll();
}

// Back from a stop: the terminal was given back, so program mode, the alternate screen and
// the hidden cursor are set up again.
void TerminfoTerminal::Impl::reenterProgramMode() {
  ::tcsetattr(fd, TCSANOW, &programModes);
  writeToTerminal(terminal.enterAlternateScreen + terminal.keypadOn + terminal.hideCursor);
  cursor = Cursor::hidden;
  guard->programModeRestored();
}

// The whole terminal drawn again at its current size: the screen, or the notice when the
// terminal is too small for it.
void TerminfoTerminal::Impl::redrawAll() {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != rows || size.ws_col != columns)) {
    rows = size.ws_row;
    columns = size.ws_col;
    painter->setTerminalSize(rows, columns);
  }
  tooSmall = rows < kScreenRows || columns < kScreenColumns;
  std::string out;
  painter->clearTerminal(out);
  if (tooSmall) {
    drawNotice(out);
  } else {
    drawShown(out);
  }
  writeToTerminal(out);
}

void TerminfoTerminal::Impl::drawShown(std::string& out) {
  if (const Screen* screen = std::get_if<Screen>(&shown)) draw(*screen, out);
  if (const Canvas* canvas = std::get_if<Canvas>(&shown)) draw(*canvas, out);
}

void TerminfoTerminal::Impl::drawNotice(std::string& out) {
  const std::string notice = "Quarrymark needs a terminal of at least " +
                             std::to_string(kScreenColumns) + " columns by " +
                             std::to_string(kScreenRows) + " rows; this one is " +
                             std::to_string(columns) + "x" + std::to_string(rows) + ".";
  setCursor(Cursor::hidden, out);
  int row = 0;
  for (const std::string& line : wrapWords(notice, columns)) {
    if (row >= rows) break;
    painter->writeText(row++, 0, line, out);
  }
}

// A cursor that goes away does so before the cells change, one that appears after them, so
// that it never shows where it does not belong.
void TerminfoTerminal::Impl::draw(const Screen& screen, std::string& out) {
  if (!screen.cursorVisible()) setCursor(Cursor::hidden, out);
  painter->paint(screen, out);
  placeCursor(screen.cursorVisible(), screen.cursorShape(), screen.row(),
              std::min(screen.column(), kScreenColumns), out);
}

// A canvas larger than the terminal waits until it fits: the program lays out a new one for
// the terminal's size as soon as it reads that size.
void TerminfoTerminal::Impl::draw(const Canvas& canvas, std::string& out) {
  if (canvas.rows() > rows || canvas.columns() > columns) return;
  if (!canvas.cursorVisible()) setCursor(Cursor::hidden, out);
  painter->paint(canvas, out);
  placeCursor(canvas.cursorVisible(), canvas.cursorShape(), canvas.cursorRow(),
              canvas.cursorColumn(), out);
}

void TerminfoTerminal::Impl::placeCursor(bool visible, CursorShape shape, int row, int column,
                                         std::string& out) {
  if (!visible) return;
  painter->moveCursor(row - 1, column - 1, out);
  setCursor(shape == CursorShape::block ? Cursor::block : Cursor::underline, out);
}

void TerminfoTerminal::Impl::ringBells(std::uint64_t count, std::uint64_t& rung,
                                       std::string& out) const {
  if (count > rung) painter->ringBells(count - rung, out);
  rung = count;
}

void TerminfoTerminal::Impl::setCursor(Cursor wanted, std::string& out) {
  if (wanted == cursor) return;
  const Cursor was = cursor;
  cursor = wanted;
  if (wanted == Cursor::hidden) {
    out += terminal.hideCursor;
    return;
  }
  // The very visible cursor of tmux and screen (cvvis) only changes the blinking and does not
  // show a hidden cursor: from hidden, the normal cursor is shown first.
  if (wanted == Cursor::block) {
    if (was == Cursor::hidden || terminal.visibleCursor.empty()) out += terminal.normalCursor;
    out += terminal.visibleCursor;
    out += blockShape;
  } else {
    out += terminal.normalCursor;
    out += underlineShape;
  }
}

// The terminal as the shell had it: the cursor's shape and visibility, the normal look, the
// cursor on the last row, the shell's screen, keypad mode off, the shell's modes.
void TerminfoTerminal::Impl::giveBack() {
  std::string out = terminal.resetCursorShape + terminal.normalCursor;
  painter->moveCursor(rows - 1, 0, out);
  out += terminal.exitAlternateScreen;
  out += terminal.carriageReturn;
  out += terminal.keypadOff;
  writeToTerminal(out);
  ::tcsetattr(fd, TCSANOW, &shellModes);
}

TerminfoTerminal::TerminfoTerminal() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<TerminfoTerminal> TerminfoTerminal::open(std::string& why) {
  std::unique_ptr<TerminfoTerminal> terminal(new TerminfoTerminal());
  if (!terminal->impl_->start(why)) return nullptr;
  return terminal;
}

TerminfoTerminal::~TerminfoTerminal() {
  restore();
  unloadTerminfo();
  if (impl_->fd >= 0) ::close(impl_->fd);
}

void TerminfoTerminal::restore() {
  Impl& impl = *impl_;
  if (!impl.taken || impl.restored) return;
  impl.restored = true;
  impl.guard->uninstall([&impl] { impl.giveBack(); });
}

void TerminfoTerminal::present(const Screen& screen) {
  Impl& impl = *impl_;
  if (impl.restored) return;
  impl.serviceEvents();
  impl.input->readPending();
  impl.shown = screen;
  std::string out;
  if (!impl.tooSmall) impl.draw(screen, out);
  impl.ringBells(screen.bellCount(), impl.screenBellsRung, out);
  impl.writeToTerminal(out);
}

void TerminfoTerminal::presentCanvas(const Canvas& canvas) {
  Impl& impl = *impl_;
  if (impl.restored) return;
  impl.serviceEvents();
  impl.input->readPending();
  impl.shown = canvas;
  std::string out;
  if (!impl.tooSmall) impl.draw(canvas, out);
  impl.ringBells(canvas.bellCount(), impl.canvasBellsRung, out);
  impl.writeToTerminal(out);
}

Terminal::Size TerminfoTerminal::size() {
  Impl& impl = *impl_;
  if (!impl.restored) impl.serviceEvents();
  return {impl.rows, impl.columns};
}

KeyValue TerminfoTerminal::readKey() {
  Impl& impl = *impl_;
  if (impl.restored) return {};
  impl.serviceEvents();
  impl.input->readPending();
  return impl.input->next();
}

void TerminfoTerminal::waitForInput() {
  waitForInputOr(-1, std::nullopt);
}

void TerminfoTerminal::waitForInputOr(int descriptor,
                                      std::optional<std::chrono::milliseconds> timeout) {
  Impl& impl = *impl_;
  if (impl.restored || impl.input->hasKey()) return;
  impl.serviceEvents();
  std::optional<Clock::time_point> until;
  if (timeout) until = Clock::now() + *timeout;
  impl.input->wait(
      impl.guard->wakeFd(),
      [&impl] {
        impl.guard->drainWakeups();
        impl.serviceEvents();
      },
      descriptor, until);
}

void TerminfoTerminal::discardTypeahead() {
  Impl& impl = *impl_;
  if (impl.restored) return;
  impl.input->discard();
}

// Sleeps, but still redraws at once when the terminal is resized meanwhile.
void TerminfoTerminal::pause(std::chrono::milliseconds duration) {
  Impl& impl = *impl_;
  if (impl.restored) {
    std::this_thread::sleep_for(duration);
    return;
  }
  const auto end = Clock::now() + duration;
  while (Clock::now() < end) {
    pollfd wake{impl.guard->wakeFd(), POLLIN, 0};
    if (::poll(&wake, 1, pollTimeoutUntil(end)) > 0) {
      impl.guard->drainWakeups();
      impl.serviceEvents();
    }
  }
}

}  // namespace qm
