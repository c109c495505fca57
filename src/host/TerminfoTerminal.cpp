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
#include <new>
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

// The modes the program reads and draws in: every byte as typed (Ctrl-C, Ctrl-S, Ctrl-Q and
// Ctrl-V are keys, CR stays CR, bit 8 stays), no echo, a read returning each byte as it comes.
termios programModesOf(const termios& shellModes) {
  termios modes = shellModes;
  modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | IXON | ICRNL | INLCR | IGNCR | BRKINT | PARMRK);
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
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
  // The cursor as the terminal shows it; unknown after a stop or a continue.
  enum class Cursor { unknown, hidden, underline, block };

  bool start(std::string& why);
  bool openTerminal(std::string& why);
  bool loadEntry(const char* type, std::string& why);
  bool takeTerminal(std::string& why);
  KeyDecoder keyDecoder(bool utf8) const;
  void setUpCursorShapes();
  TerminalHandover handover() const;
  void writeToTerminal(const std::string& text);

  void serviceEvents();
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
  std::optional<KeyDecoder> inputDecoder;  // until the input takes it
  std::optional<ScreenPainter> painter;
  std::optional<SignalGuard> guard;
  std::optional<TtyInput> input;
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

// Every check and every piece of set-up comes before the first change of the terminal: a start
// that fails leaves it as it was.
bool TerminfoTerminal::Impl::start(std::string& why) {
  if (!openTerminal(why)) return false;
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    why = "the terminal type is unknown: TERM is not set";
    return false;
  }
  if (!environmentSizeUsable(fd, why) || !loadEntry(type, why)) return false;

  const bool utf8 = localeIsUtf8();
  const std::string lineDrawingPairs =
      terminal.enterLineDrawing.empty() ? "" : terminal.lineDrawingPairs;
  const auto oneColumnWide = [](char32_t character) {
    return ::wcwidth(static_cast<wchar_t>(character)) == 1;
  };
  painter.emplace(terminal, colorDepthOf(terminal),
                  glyphTable(utf8, oneColumnWide, lineDrawingPairs));
  startSize(fd, terminal, rows, columns);
  painter->setTerminalSize(rows, columns);
  setUpCursorShapes();
  programModes = programModesOf(shellModes);
  return takeTerminal(why);
}

bool TerminfoTerminal::Impl::openTerminal(std::string& why) {
  fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENXIO || error == ENOENT || error == ENODEV) {
      why = "there is no terminal to run in (cannot open /dev/tty: " + errorText(error) + ")";
    } else {
      why = "cannot open the terminal, /dev/tty: " + errorText(error);
    }
    return false;
  }
  if (::tcgetattr(fd, &shellModes) != 0) {
    why = "/dev/tty is not a terminal (" + errorText(errno) + ")";
    return false;
  }
  return true;
}

// Reads what the program needs of the terminal type's entry, then frees it.
bool TerminfoTerminal::Impl::loadEntry(const char* type, std::string& why) {
  const std::string shownType = "\"" + outside(type) + "\"";
  int error = 0;
  if (!loadTerminfo(type, fd, error)) {
    why = error != 0
              ? "cannot read the terminfo entry of terminal type " + shownType + ": " +
                    errorText(error)
              : "cannot use terminal type " + shownType + ": no usable terminfo entry for it";
    return false;
  }
  terminal = loadedCapabilities();
  inputDecoder.emplace(keyDecoder(localeIsUtf8()));
  unloadTerminfo();
  if (terminal.cursorAddress.empty()) {
    why = "terminal type " + shownType + " cannot place the cursor";
    return false;
  }
  return true;
}

// The signal handlers first, then the program's modes, then its screen: a signal at any point
// of the start gives back what has changed by then.
bool TerminfoTerminal::Impl::takeTerminal(std::string& why) {
  guard.emplace(fd, handover());
  if (!guard->installed()) {
    why = "cannot watch for signals (" + errorText(guard->setUpError()) + ")";
    return false;
  }
  std::size_t typedAhead = 0;
  const bool inForeground = guard->takeTerminal([this, &typedAhead] {
    // Before the program's own modes: what was typed ahead waits as the shell's modes queued it.
    typedAhead = endInputTranslation(fd, shellModes);
    ::tcsetattr(fd, TCSANOW, &programModes);
  });
  if (!inForeground) {
    why = "cannot take the terminal: the program runs in its background";
    return false;
  }
  taken = true;
  input.emplace(fd, shellModes, typedAhead, std::move(*inputDecoder),
                [this] { guard->suspendJob(); });
  inputDecoder.reset();
  cursor = Cursor::hidden;
  redrawAll();
  return true;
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

// The way into the program's screen, the way out when a signal leaves no time for more, and the
// modes of each side.
TerminalHandover TerminfoTerminal::Impl::handover() const {
  const TerminalCapabilities& t = terminal;
  TerminalHandover handover;
  // The alternate screen, the line-drawing set, no insert mode, keypad-transmit mode (which the
  // terminfo key strings describe), no cursor.
  handover.enter =
      t.enterAlternateScreen + t.enableLineDrawing + t.exitInsertMode + t.keypadOn + t.hideCursor;
  handover.leave = t.normalCursor + t.exitLineDrawing + t.exitAttributes + t.originalColors +
                   t.keypadOff + t.exitAlternateScreen;
  // The user's cursor shape is left alone unless the program changes it.
  handover.shapeReset = t.resetCursorShape;
  handover.shellModes = shellModes;
  handover.programModes = programModes;
  return handover;
}

void TerminfoTerminal::Impl::writeToTerminal(const std::string& text) {
  guard->write(text);
}

// After a stop or a continue the screen is entered again, if the program may, and drawn anew.
void TerminfoTerminal::Impl::serviceEvents() {
  const SignalGuard::Events events = guard->takeEvents();
  if (events.resumed) {
    if (!guard->regainTerminal()) return;
    cursor = Cursor::unknown;
  }
  if (events.resized || events.resumed) redrawAll();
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
  const std::string& shape = wanted == Cursor::block ? blockShape : underlineShape;
  if (wanted == Cursor::block) {
    if (was != Cursor::underline || terminal.visibleCursor.empty()) out += terminal.normalCursor;
    out += terminal.visibleCursor;
  } else {
    out += terminal.normalCursor;
  }
  out += shape;
  if (!shape.empty()) guard->cursorShapeChanged();
}

// The terminal as the shell had it: the cursor's shape (if the program changed it) and
// visibility, the normal look, the cursor on the last row, the shell's screen, keypad mode off,
// the shell's modes. Without memory for the sequence, the one the signal handlers write.
void TerminfoTerminal::Impl::giveBack() {
  try {
    std::string out = terminal.normalCursor;
    painter->moveCursor(rows - 1, 0, out);
    out += terminal.exitAlternateScreen;
    out += terminal.carriageReturn;
    out += terminal.keypadOff;
    guard->giveBack(out);
  } catch (const std::bad_alloc&) {
    guard->giveBack();
  }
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
  impl.giveBack();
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
