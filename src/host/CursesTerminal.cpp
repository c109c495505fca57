#include "host/CursesTerminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <thread>
#include <vector>

#include "codec/ColorMapping.h"
#include "codec/KeyDecoder.h"
#include "codec/KeySequences.h"
#include "codec/TerminfoString.h"
#include "console/OutsideText.h"
#include "host/GlyphTable.h"
#include "host/PollTimeout.h"
#include "host/SignalGuard.h"
#include "host/SystemError.h"
#include "host/TtyInput.h"
#include "host/Typeahead.h"

namespace qm {
namespace {

using Clock = Terminal::Clock;

// DECSCUSR shapes: blinking underline and blinking block, like the text screen's cursor.
constexpr int kUnderlineShape = 3;
constexpr int kBlockShape = 1;

// The largest screen ncurses is asked to set up from the environment's LINES and COLUMNS: its
// coordinates are short integers, and it keeps several copies of every cell.
constexpr long kMaxScreenSide = 32767;
constexpr long kMaxScreenCells = 1'000'000;

std::string capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool localeIsUtf8() {
  return localeEncoding() == TextEncoding::utf8;
}

// Text from outside, as it may go into a message.
std::string outside(std::string_view text) {
  return escapeControls(text, localeEncoding());
}

// A number in the environment as ncurses reads it (any base strtol knows, nothing after it), or
// none; ncurses uses it when it is above 0.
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

// LINES and COLUMNS in the environment override the terminal's own size. What ncurses cannot
// set up fails it or exhausts the memory, so too large a size is refused here, saying so.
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

struct CursesTerminal::Impl {
  enum class Cursor { hidden, underline, block };
  struct Style {
    attr_t attributes;
    short pair;
  };

  bool start(std::string& why);
  bool openScreen(const std::string& shownType, std::string& why);
  void setUpModes();
  void setUpColors();
  void setUpGlyphs(bool utf8);
  KeyDecoder keyDecoder(bool utf8) const;
  void setUpCursorShapes();
  std::string leaveSequence() const;
  // Writes straight to the terminal. ncurses' putp and vidattr write to standard output, which
  // need not be the terminal; so this is used instead, where ncurses has just flushed.
  void writeToTerminal(const std::string& text);

  void serviceEvents();
  void reenterProgramMode();
  void redrawAll();
  void draw(const Screen& screen);
  void drawNotice();
  void placeCursor(const Screen& screen);
  void setCursor(Cursor wanted);
  void update();
  const Style& styleOf(std::uint8_t attribute);
  cchar_t cellFor(Cell cell);

  void giveBack();

  int fd = -1;
  FILE* file = nullptr;
  SCREEN* cursesScreen = nullptr;
  termios shellModes{};
  std::optional<TtyInput> input;
  std::optional<SignalGuard> guard;
  ColorDepth depth = ColorDepth::none;
  ColorPairs pairs{0};
  std::array<std::optional<Style>, 256> styles;
  GlyphTable glyphs{};
  std::string underlineShape;
  std::string blockShape;
  std::string shapeReset;
  Cursor cursor = Cursor::hidden;

  std::optional<Screen> shown;  // the last screen presented, for redrawing at any time
  // What stdscr holds of the screen: character | attribute << 8 for each cell.
  std::array<std::array<std::uint16_t, kScreenColumns>, kScreenRows> drawn{};
  bool drawnValid = false;
  bool tooSmall = false;
  std::uint64_t bellsRung = 0;
  bool restored = false;
};

bool CursesTerminal::Impl::start(std::string& why) {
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
  file = ::fdopen(fd, "r+");
  if (file == nullptr) {
    why = "cannot use /dev/tty (" + errorText(errno) + ")";
    return false;
  }
  // Before newterm, which turns the translation off itself without telling what came before.
  const std::size_t typedAhead = endInputTranslation(fd, shellModes);
  if (!openScreen(shownType, why)) {
    ::tcsetattr(fd, TCSANOW, &shellModes);
    return false;
  }
  if (capability("cup").empty()) {
    why = "terminal type " + shownType + " cannot place the cursor";
    return false;
  }

  const bool utf8 = localeIsUtf8();
  setUpModes();
  setUpColors();
  setUpGlyphs(utf8);
  input.emplace(fd, shellModes.c_iflag, typedAhead, keyDecoder(utf8));
  setUpCursorShapes();
  // After newterm, so that these handlers replace the ones ncurses installs.
  guard.emplace(fd, leaveSequence(), shellModes);
  redrawAll();
  return true;
}

// newterm on a screen structure of the program's own, so that a failed one can be freed: newterm
// keeps none it could not set up.
bool CursesTerminal::Impl::openScreen(const std::string& shownType, std::string& why) {
  SCREEN* fresh = new_prescr();
  if (fresh != nullptr) cursesScreen = newterm_sp(fresh, nullptr, file, file);
  if (cursesScreen != nullptr) return true;
  // With no terminfo entry loaded, no capability name is known at all.
  const bool entryLoaded = fresh != nullptr && tigetstr("cup") != reinterpret_cast<char*>(-1);
  if (fresh != nullptr) delscreen(fresh);
  if (entryLoaded) {
    winsize size{};
    ::ioctl(fd, TIOCGWINSZ, &size);
    why = "cannot set up a screen of " + std::to_string(size.ws_row) + " rows by " +
          std::to_string(size.ws_col) + " columns for terminal type " + shownType;
  } else {
    why = "cannot use terminal type " + shownType + ": no usable terminfo entry for it";
  }
  return false;
}

void CursesTerminal::Impl::setUpModes() {
  raw();
  noecho();
  nonl();
  typeahead(-1);
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // keypad-transmit mode, which the terminfo key strings describe
  scrollok(stdscr, FALSE);
  leaveok(stdscr, TRUE);

  // Every byte as typed: Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-V are keys, CR stays CR, bit 8 stays.
  termios modes{};
  if (::tcgetattr(fd, &modes) == 0) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(ISTRIP | IXON | ICRNL | INLCR | IGNCR | BRKINT | PARMRK);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &modes);
  }
  def_prog_mode();
  curs_set(0);
  cursor = Cursor::hidden;
}

void CursesTerminal::Impl::setUpColors() {
  if (!has_colors() || start_color() != OK) return;
  // Pair 0, the notice and whatever lies beyond the 80 x 25 cells, in the terminal's own colours.
  use_default_colors();
  depth = COLORS >= 16 ? ColorDepth::sixteen : ColorDepth::eight;
  pairs = ColorPairs(std::min(COLOR_PAIRS, 32767));
}

void CursesTerminal::Impl::setUpGlyphs(bool utf8) {
  // The terminal's own list says which line-drawing characters it has.
  const std::string lineDrawingPairs = capability("smacs").empty() ? "" : capability("acsc");
  const auto oneColumnWide = [](char32_t character) {
    return ::wcwidth(static_cast<wchar_t>(character)) == 1;
  };
  glyphs = glyphTable(utf8, oneColumnWide, lineDrawingPairs);
}

KeyDecoder CursesTerminal::Impl::keyDecoder(bool utf8) const {
  KeyDecoder decoder(utf8 ? KeyDecoder::Charset::utf8 : KeyDecoder::Charset::latin1);
  for (const TerminfoKey& key : terminfoKeys()) {
    const std::string sequence = capability(key.capability);
    if (!sequence.empty()) decoder.addKeyString(sequence, extendedKey(key.scanCode));
  }
  return decoder;
}

void CursesTerminal::Impl::setUpCursorShapes() {
  const std::string setShape = capability("Ss");
  if (setShape.empty()) return;
  underlineShape = withoutPadding(tparm(setShape.c_str(), kUnderlineShape));
  blockShape = withoutPadding(tparm(setShape.c_str(), kBlockShape));
  shapeReset = withoutPadding(capability("Se"));
}

// What takes the terminal out of program mode when a signal leaves no time for ncurses.
std::string CursesTerminal::Impl::leaveSequence() const {
  std::string sequence;
  for (const char* name : {"Se", "cnorm", "rmacs", "sgr0", "op", "rmkx", "rmcup"}) {
    sequence += withoutPadding(capability(name));
  }
  return sequence;
}

void CursesTerminal::Impl::writeToTerminal(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      return;
    }
  }
}

void CursesTerminal::Impl::serviceEvents() {
  const SignalGuard::Events events = guard->takeEvents();
  if (events.resumed) reenterProgramMode();
  if (events.resized || events.resumed) redrawAll();
}

// Back from a stop: the terminal was given back, so program mode, the alternate screen and
// the hidden cursor are set up again, and ncurses' idea of the terminal with them.
void CursesTerminal::Impl::reenterProgramMode() {
  reset_prog_mode();
  for (const char* name : {"smcup", "smkx", "civis"}) {
    writeToTerminal(withoutPadding(capability(name)));
  }
  curs_set(0);
  cursor = Cursor::hidden;
  guard->programModeRestored();
}

// The whole terminal drawn again at its current size: the screen, or the notice when the
// terminal is too small for it.
void CursesTerminal::Impl::redrawAll() {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resize_term(size.ws_row, size.ws_col);
  }
  tooSmall = LINES < kScreenRows || COLS < kScreenColumns;
  werase(stdscr);
  drawnValid = false;
  clearok(curscr, TRUE);
  if (tooSmall) {
    drawNotice();
  } else if (shown) {
    draw(*shown);
  } else {
    update();
  }
}

void CursesTerminal::Impl::drawNotice() {
  const std::string notice = "Quarrymark needs a terminal of at least " +
                             std::to_string(kScreenColumns) + " columns by " +
                             std::to_string(kScreenRows) + " rows; this one is " +
                             std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
  wattrset(stdscr, A_NORMAL);
  int row = 0;
  for (const std::string& line : wrapWords(notice, COLS)) {
    if (row >= LINES) break;
    mvwaddnstr(stdscr, row++, 0, line.c_str(), COLS);
  }
  setCursor(Cursor::hidden);
  update();
}

void CursesTerminal::Impl::draw(const Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const auto characters = screen.grid().characters(row);
    const auto attributes = screen.grid().attributes(row);
    auto& drawnRow = drawn[static_cast<std::size_t>(row - 1)];
    std::array<std::uint16_t, kScreenColumns> cells;
    for (std::size_t column = 0; column < cells.size(); ++column) {
      cells[column] = static_cast<std::uint16_t>(characters[column] | attributes[column] << 8);
    }
    if (drawnValid && cells == drawnRow) continue;
    std::array<cchar_t, kScreenColumns> line;
    for (std::size_t column = 0; column < line.size(); ++column) {
      line[column] = cellFor(Cell{characters[column], attributes[column]});
    }
    mvwadd_wchnstr(stdscr, row - 1, 0, line.data(), kScreenColumns);
    drawnRow = cells;
  }
  drawnValid = true;
  placeCursor(screen);
}

// A cursor that goes away does so before the update, one that appears after it, so that it
// never shows where it does not belong.
void CursesTerminal::Impl::placeCursor(const Screen& screen) {
  if (!screen.cursorVisible()) {
    leaveok(stdscr, TRUE);
    setCursor(Cursor::hidden);
    update();
    return;
  }
  leaveok(stdscr, FALSE);
  wmove(stdscr, screen.row() - 1, std::min(screen.column(), kScreenColumns) - 1);
  update();
  setCursor(screen.cursorShape() == CursorShape::block ? Cursor::block : Cursor::underline);
}

void CursesTerminal::Impl::setCursor(Cursor wanted) {
  if (wanted == cursor) return;
  const Cursor was = cursor;
  cursor = wanted;
  if (wanted == Cursor::hidden) {
    curs_set(0);
    return;
  }
  // The very visible cursor of tmux and screen (cvvis) only changes the blinking and does not
  // show a hidden cursor: from hidden, the normal cursor is shown first.
  if (wanted == Cursor::block && was == Cursor::hidden) curs_set(1);
  curs_set(wanted == Cursor::block ? 2 : 1);
  writeToTerminal(wanted == Cursor::block ? blockShape : underlineShape);
}

void CursesTerminal::Impl::update() {
  wnoutrefresh(stdscr);
  doupdate();
}

const CursesTerminal::Impl::Style& CursesTerminal::Impl::styleOf(std::uint8_t attribute) {
  std::optional<Style>& style = styles[attribute];
  if (style) return *style;
  const TextStyle text = styleFor(attribute, depth);
  attr_t attributes = A_NORMAL;
  if (text.bold) attributes |= A_BOLD;
  if (text.blink) attributes |= A_BLINK;
  if (text.reverse) attributes |= A_REVERSE;
  short pair = 0;
  if (depth != ColorDepth::none) {
    const ColorPairs::Choice choice = pairs.pairFor(text.foreground, text.background);
    pair = static_cast<short>(choice.pair);
    if (choice.isNew) {
      init_pair(pair, static_cast<short>(text.foreground), static_cast<short>(text.background));
    }
  }
  style = Style{attributes, pair};
  return *style;
}

cchar_t CursesTerminal::Impl::cellFor(Cell cell) {
  const Glyph& glyph = glyphs[cell.character];
  const Style& style = styleOf(cell.attribute);
  // A line-drawing glyph is its ACS letter; ncurses writes the terminal's character for it.
  const wchar_t text[2] = {static_cast<wchar_t>(glyph.character), L'\0'};
  cchar_t result{};
  const attr_t attributes = (glyph.reversed ? style.attributes ^ A_REVERSE : style.attributes) |
                            (glyph.lineDrawing ? A_ALTCHARSET : A_NORMAL);
  setcchar(&result, text, attributes, style.pair, nullptr);
  return result;
}

void CursesTerminal::Impl::giveBack() {
  writeToTerminal(shapeReset);
  curs_set(1);
  endwin();
  ::tcsetattr(fd, TCSANOW, &shellModes);
}

CursesTerminal::CursesTerminal() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<CursesTerminal> CursesTerminal::open(std::string& why) {
  std::unique_ptr<CursesTerminal> terminal(new CursesTerminal());
  if (!terminal->impl_->start(why)) return nullptr;
  return terminal;
}

CursesTerminal::~CursesTerminal() {
  restore();
  if (impl_->cursesScreen != nullptr) delscreen(impl_->cursesScreen);
  if (impl_->file != nullptr) {
    std::fclose(impl_->file);
  } else if (impl_->fd >= 0) {
    ::close(impl_->fd);
  }
}

void CursesTerminal::restore() {
  Impl& impl = *impl_;
  if (impl.cursesScreen == nullptr || impl.restored) return;
  impl.restored = true;
  if (impl.guard) {
    impl.guard->uninstall([&impl] { impl.giveBack(); });
  } else {
    impl.giveBack();
  }
}

void CursesTerminal::present(const Screen& screen) {
  Impl& impl = *impl_;
  if (impl.restored) return;
  impl.serviceEvents();
  impl.input->readPending();
  impl.shown = screen;
  if (!impl.tooSmall) impl.draw(screen);
  if (screen.bellCount() != impl.bellsRung) {
    impl.bellsRung = screen.bellCount();
    beep();
  }
}

KeyValue CursesTerminal::readKey() {
  Impl& impl = *impl_;
  if (impl.restored) return {};
  impl.serviceEvents();
  impl.input->readPending();
  return impl.input->next();
}

void CursesTerminal::waitForInput() {
  Impl& impl = *impl_;
  if (impl.restored || impl.input->hasKey()) return;
  impl.serviceEvents();
  impl.input->wait(impl.guard->wakeFd(), [&impl] {
    impl.guard->drainWakeups();
    impl.serviceEvents();
  });
}

void CursesTerminal::discardTypeahead() {
  Impl& impl = *impl_;
  if (impl.restored) return;
  impl.input->discard();
}

// Sleeps, but still redraws at once when the terminal is resized meanwhile.
void CursesTerminal::pause(std::chrono::milliseconds duration) {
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
