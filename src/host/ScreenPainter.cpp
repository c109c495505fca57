#include "host/ScreenPainter.h"

#include <algorithm>
#include <utility>

#include "codec/Utf8.h"

namespace qm {
namespace {

// A blank end of a row this long or longer is erased rather than written.
constexpr int kShortestErase = 4;
// Unchanged cells between two changed ones that are written over rather than moved past: a
// cursor move costs about as many bytes.
constexpr int kLongestGapWritten = 6;

// ncv bits: the video attributes a terminal cannot show together with colours.
constexpr int kNoColorReverse = 4;
constexpr int kNoColorBlink = 8;
constexpr int kNoColorBold = 32;

// Rows, columns and colours are counted from 0 here and are always within the screen or table
// they index.
constexpr std::size_t toIndex(int index) {
  return static_cast<std::size_t>(index);
}

}  // namespace

ScreenPainter::ScreenPainter(TerminalCapabilities terminal, ColorDepth depth,
                             const GlyphTable& glyphs)
    : terminal_(std::move(terminal)), depth_(depth) {
  for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
    const Glyph& glyph = glyphs[byte];
    // The glyph table picks only letters the terminal has; the letter itself stands in else.
    const auto letter = static_cast<char>(glyph.character);
    glyphBytes_[byte] =
        glyph.lineDrawing
            ? std::string(1,
                          lineDrawingCharacter(terminal_.lineDrawingPairs, letter).value_or(letter))
            : utf8Of(glyph.character);
    glyphBlank_[byte] = glyph.character == U' ' && !glyph.lineDrawing && !glyph.reversed;
    glyphVideo_[byte] = static_cast<std::uint8_t>((glyph.reversed ? kReverse : 0) |
                                                  (glyph.lineDrawing ? kLineDrawing : 0));
  }
}

void ScreenPainter::setTerminalSize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  forgetCells();
}

void ScreenPainter::forgetCells() {
  drawnValid_ = false;
  cursorRow_ = -1;
  cursorColumn_ = -1;
}

void ScreenPainter::clearTerminal(std::string& out) {
  // The normal look set whatever the terminal had: the shell or a stop may have left any.
  out += videoSequence(0);
  if (depth_ != ColorDepth::none) out += terminal_.originalColors;
  current_ = Look{};
  forgetCells();
  if (!terminal_.clearScreen.empty()) {
    out += terminal_.clearScreen;
  } else if (!terminal_.clearToScreenEnd.empty()) {
    goTo(0, 0, out);
    out += terminal_.clearToScreenEnd;
    forgetCells();
  }
}

void ScreenPainter::beginModel(int rows, int columns) {
  if (rows != modelRows_ || columns != modelColumns_) {
    modelRows_ = rows;
    modelColumns_ = columns;
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    next_.assign(cells, 0);
    drawn_.assign(cells, 0);
    rowStarts_.assign(static_cast<std::size_t>(rows), {});
    drawnValid_ = false;
  }
}

void ScreenPainter::paint(const Screen& screen, std::string& out) {
  beginModel(kScreenRows, kScreenColumns);
  for (int row = 0; row < kScreenRows; ++row) {
    const auto characters = screen.grid().characters(row + 1);
    const auto attributes = screen.grid().attributes(row + 1);
    CellKey* cells = nextRow(row);
    for (int column = 0; column < kScreenColumns; ++column) {
      cells[column] =
          static_cast<CellKey>(characters[toIndex(column)] | attributes[toIndex(column)] << 8);
    }
  }
  paintModel(out);
}

void ScreenPainter::paint(const Canvas& canvas, std::string& out) {
  beginModel(canvas.rows(), canvas.columns());
  for (int row = 0; row < modelRows_; ++row) {
    const auto characters = canvas.characters(row + 1);
    const auto attributes = canvas.attributes(row + 1);
    CellKey* cells = nextRow(row);
    for (int column = 0; column < modelColumns_; ++column) {
      cells[column] =
          static_cast<CellKey>(characters[toIndex(column)] | attributes[toIndex(column)] << 8);
    }
  }
  paintModel(out);
}

void ScreenPainter::paintModel(std::string& out) {
  if (next_.empty()) return;
  // Erasing reaches the terminal's last column and row: only where those are the model's.
  const bool erasesRows = columns_ == modelColumns_ && !terminal_.clearToLineEnd.empty();
  const bool erasesScreen =
      erasesRows && rows_ == modelRows_ && !terminal_.clearToScreenEnd.empty();
  const int screenBlankFrom = erasesScreen ? blankEndOfModel() : modelRows_ * modelColumns_;
  const auto rowLength = static_cast<std::ptrdiff_t>(modelColumns_);
  for (int row = 0; row < modelRows_; ++row) {
    if (drawnValid_ && std::equal(nextRow(row), nextRow(row) + rowLength, drawnRow(row))) continue;
    if (!paintRow(row, erasesRows, screenBlankFrom, out)) break;
  }
  drawnValid_ = true;
  changeLook(Look{}, out);
}

bool ScreenPainter::paintRow(int row, bool erasesRows, int screenBlankFrom, std::string& out) {
  const CellKey* cells = nextRow(row);
  const int rowBlankFrom = erasesRows ? blankEndOf(row) : modelColumns_;
  const bool rowEndErased = modelColumns_ - rowBlankFrom >= kShortestErase;
  int column = 0;
  while (column < modelColumns_) {
    if (!changed(row, column, cells[column])) {
      ++column;
    } else if (row * modelColumns_ + column >= screenBlankFrom) {
      eraseFrom(row, column, terminal_.clearToScreenEnd, modelRows_, out);
      return false;
    } else if (rowEndErased && column >= rowBlankFrom) {
      eraseFrom(row, column, terminal_.clearToLineEnd, row + 1, out);
      return true;
    } else {
      column = paintRun(row, column, rowEndErased ? rowBlankFrom : modelColumns_, out);
    }
  }
  return true;
}

bool ScreenPainter::changed(int row, int column, CellKey cell) const {
  return !drawnValid_ || drawn_[cellIndex(row, column)] != cell;
}

int ScreenPainter::paintRun(int row, int column, int end, std::string& out) {
  const CellKey* cells = nextRow(row);
  int last = column;
  for (int probe = column + 1; probe < end && probe - last <= kLongestGapWritten; ++probe) {
    if (changed(row, probe, cells[probe])) last = probe;
  }
  goTo(row, column, out);
  CellKey* drawn = drawnRow(row);
  for (int at = column; at <= last; ++at) {
    putCell(row, at, cells[at], out);
    drawn[at] = cells[at];
  }
  return last + 1;
}

void ScreenPainter::eraseFrom(int row, int column, const std::string& erase, int endRow,
                              std::string& out) {
  goTo(row, column, out);
  changeLook(lookOf(nextRow(row)[column]), out);
  out += erase;
  const std::size_t from = cellIndex(row, column);
  const std::size_t to = cellIndex(endRow, 0);
  std::copy(next_.begin() + static_cast<std::ptrdiff_t>(from),
            next_.begin() + static_cast<std::ptrdiff_t>(to),
            drawn_.begin() + static_cast<std::ptrdiff_t>(from));
}

void ScreenPainter::moveCursor(int row, int column, std::string& out) {
  changeLook(Look{}, out);
  goTo(row, column, out);
}

void ScreenPainter::writeText(int row, int column, std::string_view text, std::string& out) {
  moveCursor(row, column, out);
  out += text;
  cursorColumn_ += static_cast<int>(text.size());
  if (cursorColumn_ >= columns_) {
    cursorRow_ = -1;
    cursorColumn_ = -1;
  }
}

void ScreenPainter::ringBells(std::uint64_t count, std::string& out) const {
  const std::string& bell =
      terminal_.audibleBell.empty() ? terminal_.flashScreen : terminal_.audibleBell;
  for (std::uint64_t rung = 0; rung < std::min(count, kMaxBellsPerFrame); ++rung)
    out += bell;
}

ScreenPainter::Look ScreenPainter::lookOf(CellKey cell) {
  const auto character = static_cast<std::uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<std::uint8_t>(cell >> 8);
  std::optional<Look>& cached = attributeLooks_[attribute];
  if (!cached) {
    const TextStyle style = styleFor(attribute, depth_);
    cached = Look{static_cast<std::uint8_t>((style.bold ? kBold : 0) | (style.blink ? kBlink : 0) |
                                            (style.reverse ? kReverse : 0)),
                  static_cast<std::int8_t>(style.foreground),
                  static_cast<std::int8_t>(style.background)};
  }
  Look look = *cached;
  look.video ^= static_cast<std::uint8_t>(glyphVideo_[character] & kReverse);
  look.video |= static_cast<std::uint8_t>(glyphVideo_[character] & kLineDrawing);
  if (depth_ != ColorDepth::none && terminal_.noColorVideo > 0) {
    // As curses does: reverse video the terminal cannot show in colour is shown by swapping
    // the colours; bold and blinking are left out.
    const int forbidden = terminal_.noColorVideo;
    if ((forbidden & kNoColorReverse) && (look.video & kReverse)) {
      std::swap(look.foreground, look.background);
      look.video &= static_cast<std::uint8_t>(~kReverse);
    }
    if (forbidden & kNoColorBlink) look.video &= static_cast<std::uint8_t>(~kBlink);
    if (forbidden & kNoColorBold) look.video &= static_cast<std::uint8_t>(~kBold);
  }
  return look;
}

bool ScreenPainter::erasable(CellKey cell, const Look& look) const {
  // An erased cell has the background colour (where the terminal says it erases with it) and
  // no video attribute: bold and blinking do not show on a blank, reverse video does.
  return glyphBlank_[cell & 0xFF] && (look.video & (kReverse | kLineDrawing)) == 0 &&
         (depth_ == ColorDepth::none || terminal_.eraseWithBackground);
}

int ScreenPainter::blankEndOf(int row) {
  const CellKey* cells = nextRow(row);
  const CellKey last = cells[modelColumns_ - 1];
  if (!erasable(last, lookOf(last))) return modelColumns_;
  int from = modelColumns_ - 1;
  while (from > 0 && cells[from - 1] == last)
    --from;
  return from;
}

int ScreenPainter::blankEndOfModel() {
  const int cellCount = modelRows_ * modelColumns_;
  if (cellCount == 0) return 0;
  const CellKey last = next_.back();
  int row = modelRows_ - 1;
  int from = blankEndOf(row);
  if (from == modelColumns_) return cellCount;
  while (from == 0 && row > 0 && nextRow(row - 1)[modelColumns_ - 1] == last) {
    --row;
    from = blankEndOf(row);
  }
  return row * modelColumns_ + from;
}

void ScreenPainter::changeLook(const Look& to, std::string& out) {
  if (to == current_) return;
  // Without op only sgr0 takes the colours back to the terminal's own.
  const bool colorsReset = to.foreground < 0 && current_.foreground >= 0;
  const bool setsVideo =
      to.video != current_.video || (colorsReset && terminal_.originalColors.empty());
  if (setsVideo) {
    if (terminal_.setAttributes.empty() && (current_.video & kLineDrawing) &&
        !(to.video & kLineDrawing)) {
      out += terminal_.exitLineDrawing;
    }
    out += videoSequence(to.video);
  }
  // Setting the video attributes may reset the colours too.
  setColors(to, setsVideo, out);
  current_ = to;
}

void ScreenPainter::setColors(const Look& to, bool force, std::string& out) {
  if (depth_ == ColorDepth::none) return;
  if (to.foreground < 0) {
    if (force || current_.foreground >= 0) out += terminal_.originalColors;
    return;
  }
  if (force || to.foreground != current_.foreground) out += colorSequence(to.foreground, false);
  if (force || to.background != current_.background) out += colorSequence(to.background, true);
}

const std::string& ScreenPainter::videoSequence(std::uint8_t video) {
  std::optional<std::string>& cached = videoSequences_[video];
  if (cached) return *cached;
  const bool bold = video & kBold;
  const bool blink = video & kBlink;
  const bool reverse = video & kReverse;
  const bool lineDrawing = video & kLineDrawing;
  std::string sequence;
  if (video == 0 && !terminal_.exitAttributes.empty()) {
    sequence = terminal_.exitAttributes;
  } else if (!terminal_.setAttributes.empty()) {
    // standout, underline, reverse, blink, dim, bold, invisible, protected, line drawing
    sequence =
        formatCapability(terminal_.setAttributes, 0, 0, reverse, blink, 0, bold, 0, 0, lineDrawing);
  } else {
    sequence = terminal_.exitAttributes;
    if (bold) sequence += terminal_.enterBold;
    if (blink) sequence += terminal_.enterBlink;
    if (reverse) sequence += terminal_.enterReverse;
    if (lineDrawing) sequence += terminal_.enterLineDrawing;
  }
  cached = std::move(sequence);
  return *cached;
}

const std::string& ScreenPainter::colorSequence(int color, bool background) {
  std::optional<std::string>& cached = colorSequences_[toIndex(color + (background ? 16 : 0))];
  if (cached) return *cached;
  const std::string& ansi = background ? terminal_.setBackground : terminal_.setForeground;
  const std::string& bgr = background ? terminal_.setBackgroundBgr : terminal_.setForegroundBgr;
  cached = !ansi.empty() ? formatCapability(ansi, color)
                         : formatCapability(bgr, exchangeRedAndBlue(color));
  return *cached;
}

void ScreenPainter::goTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  // As curses does: no move in the line-drawing set, nor with attributes set on a terminal
  // that does not keep them moving.
  if ((current_.video & kLineDrawing) || (!terminal_.moveKeepsAttributes && current_ != Look{})) {
    changeLook(Look{}, out);
  }
  if (column == 0 && row < modelRows_) {
    std::string& start = rowStarts_[toIndex(row)];
    if (start.empty()) start = formatCapability(terminal_.cursorAddress, row, 0);
    out += start;
  } else {
    out += formatCapability(terminal_.cursorAddress, row, column);
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenPainter::putCell(int row, int column, CellKey cell, std::string& out) {
  changeLook(lookOf(cell), out);
  const std::string& glyph = glyphBytes_[cell & 0xFF];
  const bool lastCell = row == rows_ - 1 && column == columns_ - 1;
  if (lastCell && terminal_.autoMargins && !terminal_.lastColumnWaits) {
    // The terminal would wrap, scrolling the screen: only with its margins off.
    if (!terminal_.autoMarginsOff.empty() && !terminal_.autoMarginsOn.empty()) {
      out += terminal_.autoMarginsOff;
      out += glyph;
      out += terminal_.autoMarginsOn;
    }
  } else {
    out += glyph;
  }
  cursorRow_ = row;
  cursorColumn_ = column + 1;
  // In the last column the cursor waits to wrap, or has wrapped.
  if (cursorColumn_ >= columns_) {
    cursorRow_ = -1;
    cursorColumn_ = -1;
  }
}

}  // namespace qm
