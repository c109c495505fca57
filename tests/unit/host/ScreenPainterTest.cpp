#include "host/ScreenPainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CaseName.h"
#include "codec/ColorMapping.h"
#include "console/Canvas.h"
#include "console/Screen.h"
#include "host/GlyphTable.h"
#include "host/Terminfo.h"

namespace qm {
namespace {

// Line-drawing pairs with a terminal character unlike the letter, so that a glyph drawn without
// the set, or with the wrong character, shows.
constexpr std::string_view kLinePairs = "a#f*g%j1k2l3m4n5o6p7q-r8s9t:u;v<w>x|y(z){[|]}}~_";

// A terminal that understands exactly the strings the test entries below give it, and fails the
// test on any other byte, on a scroll, or on text written outside its screen.
class FakeTerminal {
public:
  // A colour of -1 is the terminal's own default, and 0 to 15 are the colours selected by number.
  // The defaults describe a cleared cell. The same struct serves as the pen, where text and
  // lineDrawing are not used: put() fills them in for each cell.
  struct Cell {
    std::string text = " ";
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool lineDrawing = false;
  };

  FakeTerminal(int rows, int columns, TerminalCapabilities entry)
      : rows_(rows),
        columns_(columns),
        entry_(std::move(entry)),
        cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {}

  const Cell& cell(int row, int column) const { return cells_[indexOf(row, column)]; }
  // The character set is tested apart from the pen because resetting the attributes does not leave
  // line drawing; only byte 0x0F does.
  bool inNormalLook() const {
    return pen_.foreground < 0 && pen_.background < 0 && !pen_.bold && !pen_.blink &&
           !pen_.reverse && !lineDrawing_;
  }

  void feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[at]);
      if (byte == 0x1B) {
        at = escape(bytes, at);
      } else if (byte == 0x0E || byte == 0x0F) {
        lineDrawing_ = byte == 0x0E;
        ++at;
      } else if (byte >= 0x20 && byte != 0x7F) {
        std::size_t length = 1;
        // The lead byte gives the length of a UTF-8 character: 0xE2 is at least 0xE0 but below
        // 0xF0, so three bytes go into one cell.
        if (byte >= 0xC0) length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        put(bytes.substr(at, length));
        at += length;
      } else {
        ADD_FAILURE() << "unexpected byte " << static_cast<int>(byte);
        ++at;
      }
    }
  }

private:
  std::size_t indexOf(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  // Handles the sequence that starts at `at` and returns where feed() goes on. The failing paths
  // also return a later position, so feed() cannot loop on bad input.
  std::size_t escape(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      ADD_FAILURE() << "unexpected escape sequence";
      return at + 1;
    }
    std::size_t end = at + 2;
    while (end < bytes.size() &&
           (bytes[end] == ';' || bytes[end] == '?' || (bytes[end] >= '0' && bytes[end] <= '9')))
      ++end;
    if (end >= bytes.size()) {
      ADD_FAILURE() << "unfinished escape sequence";
      return end;
    }
    control(bytes.substr(at + 2, end - at - 2), bytes[end]);
    return end + 1;
  }

  // Splits the parameters at semicolons, with a missing number read as 0: "12;40" gives 12 and 40,
  // and an empty text gives a single 0. The '?' of a private mode is passed over, so "?7" gives 7.
  static std::vector<int> numbers(std::string_view parameters) {
    std::vector<int> values{0};
    for (const char c : parameters) {
      if (c == ';') {
        values.push_back(0);
      } else if (c >= '0' && c <= '9') {
        values.back() = values.back() * 10 + (c - '0');
      }
    }
    return values;
  }

  void control(std::string_view parameters, char final) {
    const std::vector<int> values = numbers(parameters);
    if (!parameters.empty() && parameters[0] == '?') {
      // An assertion that fails here leaves only this function. The painting test looks at
      // HasFailure() after feeding to stop the run.
      ASSERT_TRUE(values[0] == 7 && (final == 'h' || final == 'l'));
      wraps_ = final == 'h';
      return;
    }
    switch (final) {
      case 'H':
        // Positions count from 1 on the wire and from 0 here; a missing or zero parameter means
        // the first row or column.
        row_ = std::max(values[0], 1) - 1;
        column_ = values.size() > 1 ? std::max(values[1], 1) - 1 : 0;
        // Moving the cursor cancels a wrap that was still to come, otherwise the next character
        // would land one row too low.
        waiting_ = false;
        break;
      case 'J':
        // Cells are stored row after row, so erasing from the cursor to the end of the screen is
        // one run of indices, with the end not included.
        erase(row_ * columns_ + column_, rows_ * columns_);
        break;
      case 'K':
        erase(row_ * columns_ + column_, (row_ + 1) * columns_);
        break;
      case 'm':
        for (const int value : values)
          select(value);
        break;
      default:
        ADD_FAILURE() << "unexpected control " << final;
    }
  }

  // Applies one attribute number to the pen. The bright ranges continue after the eight basic
  // colours: 93 becomes foreground 93 - 82 = 11, and 104 becomes background 104 - 92 = 12.
  void select(int value) {
    if (value == 0) {
      pen_ = Cell{};
    } else if (value == 1) {
      pen_.bold = true;
    } else if (value == 5) {
      pen_.blink = true;
    } else if (value == 7) {
      pen_.reverse = true;
    } else if (value >= 30 && value <= 37) {
      pen_.foreground = value - 30;
    } else if (value >= 40 && value <= 47) {
      pen_.background = value - 40;
    } else if (value >= 90 && value <= 97) {
      pen_.foreground = value - 82;
    } else if (value >= 100 && value <= 107) {
      pen_.background = value - 92;
    } else if (value == 39) {
      pen_.foreground = -1;
    } else if (value == 49) {
      pen_.background = -1;
    } else {
      ADD_FAILURE() << "unexpected attribute " << value;
    }
  }

  void erase(int from, int to) {
    Cell blank;
    // An erased cell takes at most the pen's background. Its foreground, bold and blink stay at
    // their defaults, which is why looksTheSame() ignores those on a blank.
    if (entry_.eraseWithBackground) blank.background = pen_.background;
    for (int at = from; at < to; ++at)
      cells_[static_cast<std::size_t>(at)] = blank;
  }

  void put(std::string_view text) {
    // The delayed wrap happens just before the next character, so filling the bottom right cell
    // does not scroll by itself.
    if (waiting_) newLine();
    ASSERT_LT(row_, rows_);
    Cell& cell = cells_[indexOf(row_, column_)];
    // The pen is copied whole, then the two members it does not keep up to date are overwritten.
    cell = pen_;
    cell.text = std::string(text);
    cell.lineDrawing = lineDrawing_;
    if (column_ + 1 < columns_) {
      ++column_;
    } else if (entry_.autoMargins && wraps_) {
      if (entry_.lastColumnWaits) {
        waiting_ = true;
      } else {
        newLine();
      }
    }
  }

  void newLine() {
    waiting_ = false;
    column_ = 0;
    ++row_;
    if (row_ == rows_) {
      ADD_FAILURE() << "the terminal scrolled";
      // Going back to the last row keeps later writes inside cells_ after the failure has been
      // recorded.
      row_ = rows_ - 1;
    }
  }

  int rows_;
  int columns_;
  TerminalCapabilities entry_;
  std::vector<Cell> cells_;
  Cell pen_;
  bool lineDrawing_ = false;
  int row_ = 0;
  int column_ = 0;
  bool waiting_ = false;  // a character in the last column, the wrap still to come
  bool wraps_ = true;
};

// A capable terminal with every string filled in. The painting cases take things away from it, so
// a string added here reaches each of them unless the case clears it.
TerminalCapabilities ansiEntry() {
  TerminalCapabilities entry;
  entry.cursorAddress = "\x1B[%i%p1%d;%p2%dH";
  entry.clearScreen = "\x1B[H\x1B[J";
  entry.clearToLineEnd = "\x1B[K";
  entry.clearToScreenEnd = "\x1B[J";
  entry.exitAttributes = "\x1B[0m\x0F";
  // Parameters 3, 4, 6 and 9 are reverse, blink, bold and line drawing. Bold line drawing gives
  // 0;1 and then byte 0x0E. The leading 0 also resets the colours, so they have to be selected
  // again afterwards.
  entry.setAttributes = "\x1B[0%?%p6%t;1%;%?%p3%t;7%;%?%p4%t;5%;m%?%p9%t\x0E%e\x0F%;";
  entry.enterBold = "\x1B[1m";
  entry.enterBlink = "\x1B[5m";
  entry.enterReverse = "\x1B[7m";
  entry.enterLineDrawing = "\x0E";
  entry.exitLineDrawing = "\x0F";
  entry.lineDrawingPairs = std::string(kLinePairs);
  // Colours 0 to 7 give 30 to 37 and the bright ones 90 to 97: for colour 14 the string prints 9
  // and then 14 - 8 = 6, that is 96. The background string does the same with 40 and 100.
  entry.setForeground = "\x1B[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m";
  entry.setBackground = "\x1B[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m";
  entry.originalColors = "\x1B[39;49m";
  entry.autoMarginsOff = "\x1B[?7l";
  entry.autoMarginsOn = "\x1B[?7h";
  entry.colors = 16;
  entry.autoMargins = true;
  entry.lastColumnWaits = true;
  entry.moveKeepsAttributes = true;
  entry.eraseWithBackground = true;
  return entry;
}

struct PaintingCase {
  const char* name;
  std::function<void(TerminalCapabilities&)> change;  // of the ANSI entry above
  ColorDepth depth;
  bool utf8;
  int rows;
  int columns;
  bool canvas = false;  // the model is a canvas of the terminal's size, not the 80 x 25 screen
};

// The model a case paints: the 80 x 25 screen, or a canvas of the terminal's size.
class PaintedModel {
public:
  explicit PaintedModel(const PaintingCase& c)
      : canvas_(c.canvas),
        grid_(c.canvas ? c.rows : kScreenRows, c.canvas ? c.columns : kScreenColumns) {}

  int rows() const { return canvas_ ? grid_.rows() : kScreenRows; }
  int columns() const { return canvas_ ? grid_.columns() : kScreenColumns; }
  Cell cell(int row, int column) const {
    return canvas_ ? grid_.cell(row, column) : screen_.cell(row, column);
  }
  void setCell(int row, int column, Cell cell) {
    if (canvas_) {
      grid_.fill(row, column, 1, cell.character, cell.attribute);
    } else {
      screen_.grid().setCell(row, column, cell);
    }
  }
  void clear(std::uint8_t attr) {
    if (canvas_) {
      grid_.clear(attr);
    } else {
      screen_.grid().clear(attr);
    }
  }
  void paint(ScreenPainter& painter, std::string& out) const {
    if (canvas_) {
      painter.paint(grid_, out);
    } else {
      painter.paint(screen_, out);
    }
  }

private:
  bool canvas_;
  Screen screen_;
  Canvas grid_;
};

std::ostream& operator<<(std::ostream& out, const PaintingCase& c) {
  return out << c.name;
}

// What the cell of the model must look like on the terminal: the glyph (the line-drawing
// character where the glyph is one), and the colours and attributes of its style.
FakeTerminal::Cell expectedCell(Cell cell, const PaintingCase& c, const TerminalCapabilities& entry,
                                const GlyphTable& glyphs) {
  const Glyph& glyph = glyphs[cell.character];
  const TextStyle style = styleFor(cell.attribute, c.depth);
  FakeTerminal::Cell shown;
  if (glyph.lineDrawing) {
    // The letter's partner in the pairs is what the terminal must receive: for 'q' the text
    // expected is '-'.
    const std::size_t at = kLinePairs.find(static_cast<char>(glyph.character));
    shown.text = std::string(1, kLinePairs[at + 1]);
  } else {
    std::string text;
    const auto code = static_cast<std::uint32_t>(glyph.character);
    // Encodes the character here, so the expectation does not depend on the encoder the painter
    // uses. Three bytes reach up to U+FFFF; U+2588 gives E2 96 88.
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
    shown.text = text;
  }
  shown.lineDrawing = glyph.lineDrawing;
  shown.foreground = style.foreground;
  shown.background = style.background;
  shown.bold = style.bold;
  shown.blink = style.blink;
  // Two reversals cancel: a reversed blank standing for the full block, in a style that is itself
  // reversed, is shown without reverse.
  shown.reverse = style.reverse != glyph.reversed;
  // Bit 4 says that reverse video cannot be combined with colours. The same look is then expected
  // from exchanged colours. Without colours there is nothing to exchange, so reverse stays.
  if (c.depth != ColorDepth::none && (entry.noColorVideo & 4) != 0 && shown.reverse) {
    std::swap(shown.foreground, shown.background);
    shown.reverse = false;
  }
  return shown;
}

// Equal as a user sees them: on a blank neither the foreground colour, bold nor blinking shows.
bool looksTheSame(const FakeTerminal::Cell& shown, const FakeTerminal::Cell& expected) {
  const bool same = shown.text == expected.text && shown.lineDrawing == expected.lineDrawing &&
                    shown.background == expected.background && shown.reverse == expected.reverse;
  // Under reverse the foreground fills the cell, so a reversed blank still has to match in full.
  if (expected.text == " " && !expected.reverse) return same;
  return same && shown.foreground == expected.foreground && shown.bold == expected.bold &&
         shown.blink == expected.blink;
}

std::ostream& operator<<(std::ostream& out, const FakeTerminal::Cell& cell) {
  return out << '"' << cell.text << "\" colours " << cell.foreground << " on " << cell.background
             << (cell.bold ? " bold" : "") << (cell.blink ? " blink" : "")
             << (cell.reverse ? " reverse" : "") << (cell.lineDrawing ? " line drawing" : "");
}

// The next screen of a run: a few rectangles of one byte and attribute each, now and then the
// whole screen cleared; bytes and attributes are drawn from a small set (blanks, the full block,
// line-drawing and plain characters) so that runs and blank ends of rows come up often.
void changeScreen(PaintedModel& screen, std::mt19937& random) {
  constexpr std::uint8_t kBytes[] = {' ', ' ', 0, 219, 196, 179, 201, 176, 'A', 'z', 130, 255};
  constexpr std::uint8_t kAttributes[] = {0x1F, 0x1F, 0x4E, 0x07, 0x70, 0x0E, 0x9E, 0x01, 0xF0};
  const auto pick = [&random](auto& table) {
    return table[std::uniform_int_distribution<std::size_t>(0, std::size(table) - 1)(random)];
  };
  if (random() % 8 == 0) screen.clear(pick(kAttributes));
  const int rectangles = 1 + static_cast<int>(random() % 5);
  for (int n = 0; n < rectangles; ++n) {
    const int top = 1 + static_cast<int>(random() % static_cast<unsigned>(screen.rows()));
    const int left = 1 + static_cast<int>(random() % static_cast<unsigned>(screen.columns()));
    const int bottom = std::min(screen.rows(), top + static_cast<int>(random() % 8));
    const int right = std::min(screen.columns(), left + static_cast<int>(random() % 50));
    const Cell cell{pick(kBytes), pick(kAttributes)};
    for (int row = top; row <= bottom; ++row) {
      for (int column = left; column <= right; ++column)
        screen.setCell(row, column, cell);
    }
  }
}

class ScreenPainting : public testing::TestWithParam<PaintingCase> {};

// Screen after screen painted on one terminal, now and then cleared first: after each paint the
// terminal shows every cell of the model (the 80 x 25 screen, or a canvas that fills the
// terminal) and is back in its normal look, the cells beyond the model are left as cleared, and
// painting the same screen again writes nothing.
TEST_P(ScreenPainting, EveryPaintShowsTheScreen) {
  const PaintingCase& c = GetParam();
  TerminalCapabilities entry = ansiEntry();
  c.change(entry);
  const GlyphTable glyphs = glyphTable(
      c.utf8, [](char32_t) { return true; }, c.utf8 ? "" : entry.lineDrawingPairs);
  ScreenPainter painter(entry, c.depth, glyphs);
  painter.setTerminalSize(c.rows, c.columns);
  FakeTerminal terminal(c.rows, c.columns, entry);
  std::string out;
  painter.clearTerminal(out);
  terminal.feed(out);

  std::mt19937 random(1987);
  PaintedModel screen(c);
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(testing::Message() << "screen " << step);
    changeScreen(screen, random);
    out.clear();
    if (step % 10 == 9) painter.clearTerminal(out);  // as after a resize: all drawn again
    screen.paint(painter, out);
    terminal.feed(out);
    ASSERT_FALSE(testing::Test::HasFailure());
    for (int row = 0; row < c.rows; ++row) {
      for (int column = 0; column < c.columns; ++column) {
        const bool inModel = row < screen.rows() && column < screen.columns();
        const bool unwritable = row == c.rows - 1 && column == c.columns - 1 && entry.autoMargins &&
                                !entry.lastColumnWaits && entry.autoMarginsOff.empty();
        if (unwritable) continue;
        const FakeTerminal::Cell expected =
            inModel ? expectedCell(screen.cell(row + 1, column + 1), c, entry, glyphs)
                    : FakeTerminal::Cell{};
        const FakeTerminal::Cell& shown = terminal.cell(row, column);
        ASSERT_TRUE(looksTheSame(shown, expected))
            << "row " << row << ", column " << column << ": " << shown << ", expected " << expected;
      }
    }
    EXPECT_TRUE(terminal.inNormalLook());
    out.clear();
    screen.paint(painter, out);
    EXPECT_EQ(out, "");
    ASSERT_FALSE(testing::Test::HasFailure());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenPainting,
    testing::Values(
        PaintingCase{"SgrSixteenColoursErasingWithTheBackground", [](TerminalCapabilities&) {},
                     ColorDepth::sixteen, true, kScreenRows, kScreenColumns},
        PaintingCase{"AttributesOneByOneEightColoursNoBackgroundErase",
                     [](TerminalCapabilities& e) {
                       e.setAttributes.clear();
                       e.exitAttributes = "\x1B[0m";  // leaves the line-drawing set on
                       e.eraseWithBackground = false;
                       e.colors = 8;
                     },
                     ColorDepth::eight, false, kScreenRows, kScreenColumns},
        PaintingCase{"MonochromeOnALargerTerminal",
                     [](TerminalCapabilities& e) {
                       e.setForeground.clear();
                       e.setBackground.clear();
                       e.colors = -1;
                     },
                     ColorDepth::none, false, 30, 100},
        PaintingCase{"LastCellWrapsAtOnceMarginsCanBeTurnedOff",
                     [](TerminalCapabilities& e) {
                       e.lastColumnWaits = false;
                       e.clearToScreenEnd.clear();  // no erase can stand in for the last cell
                       e.clearToLineEnd.clear();
                     },
                     ColorDepth::sixteen, true, kScreenRows, kScreenColumns},
        PaintingCase{"LastCellWrapsAtOnceMarginsStayOn",
                     [](TerminalCapabilities& e) {
                       e.lastColumnWaits = false;
                       e.autoMarginsOff.clear();
                       e.autoMarginsOn.clear();
                       e.clearToScreenEnd.clear();
                       e.clearToLineEnd.clear();
                     },
                     ColorDepth::sixteen, true, kScreenRows, kScreenColumns},
        PaintingCase{"NoMovesWithAttributesReverseNotWithColours",
                     [](TerminalCapabilities& e) {
                       e.moveKeepsAttributes = false;
                       e.noColorVideo = 4;  // reverse video
                     },
                     ColorDepth::sixteen, false, kScreenRows, kScreenColumns},
        PaintingCase{"CanvasFillingALargerTerminal", [](TerminalCapabilities&) {},
                     ColorDepth::sixteen, true, 41, 132, true},
        PaintingCase{"CanvasFillingTheTerminalEightColoursNoBackgroundErase",
                     [](TerminalCapabilities& e) {
                       e.eraseWithBackground = false;
                       e.colors = 8;
                     },
                     ColorDepth::eight, false, 30, 90, true},
        PaintingCase{"CanvasFillingTheTerminalLastCellWrapsAtOnce",
                     [](TerminalCapabilities& e) {
                       e.lastColumnWaits = false;
                       e.clearToScreenEnd.clear();
                       e.clearToLineEnd.clear();
                     },
                     ColorDepth::sixteen, true, 26, 81, true}),
    test::CaseName());

// A terminal that erases with the background colour gets a blank screen in one erase, and a
// screen that changes in one cell gets that cell alone.
TEST(ScreenPainter, WritesLittleForBlankScreensAndSmallChanges) {
  const TerminalCapabilities entry = ansiEntry();
  ScreenPainter painter(entry, ColorDepth::sixteen,
                        glyphTable(
                            true, [](char32_t) { return true; }, ""));
  std::string out;
  painter.clearTerminal(out);
  Screen screen;
  screen.grid().clear(0x1F);
  // The bytes of the clear are thrown away; only those of the paint are compared.
  out.clear();
  painter.paint(screen, out);
  // Attribute 0x1F is white on blue: colour 15 gives 97 and blue gives 44. The erase fills the
  // screen with the background in force, so it has to come after the colours and before they are
  // put back.
  EXPECT_EQ(out, "\x1B[1;1H\x1B[97m\x1B[44m\x1B[J\x1B[39;49m");
  screen.grid().setCell(12, 40, Cell{'X', 0x1E});
  out.clear();
  painter.paint(screen, out);
  // The foreground of 0x1E is bright yellow, which is 93. The position is sent as row 12, column
  // 40, counted from 1 as in the model.
  EXPECT_EQ(out, "\x1B[12;40H\x1B[93m\x1B[44mX\x1B[39;49m");
}

// A canvas that fills a large terminal is painted the same way: a blank one in one erase, one
// changed cell alone; a canvas of another size is drawn whole, without being told.
TEST(ScreenPainter, PaintsCanvasesOfAnySizeCellsThatChangedOnly) {
  const TerminalCapabilities entry = ansiEntry();
  ScreenPainter painter(entry, ColorDepth::sixteen,
                        glyphTable(
                            true, [](char32_t) { return true; }, ""));
  painter.setTerminalSize(40, 120);
  std::string out;
  painter.clearTerminal(out);
  Canvas canvas(40, 120, 0x1F);
  out.clear();
  painter.paint(canvas, out);
  EXPECT_EQ(out, "\x1B[1;1H\x1B[97m\x1B[44m\x1B[J\x1B[39;49m");
  canvas.fill(33, 101, 1, 'X', 0x1E);
  out.clear();
  painter.paint(canvas, out);
  EXPECT_EQ(out, "\x1B[33;101H\x1B[93m\x1B[44mX\x1B[39;49m");

  FakeTerminal terminal(40, 120, entry);
  out.clear();
  painter.clearTerminal(out);
  painter.paint(canvas, out);
  terminal.feed(out);
  canvas.resize(30, 100, 0x1F);
  canvas.write(30, 1, "LAST ROW", 0x1F);
  out.clear();
  painter.paint(canvas, out);
  terminal.feed(out);
  EXPECT_EQ(terminal.cell(32, 100).text, "X") << "beyond the new size, left as it was";
  EXPECT_EQ(terminal.cell(29, 0).text, "L");
  EXPECT_EQ(terminal.cell(29, 0).background, 4);
  EXPECT_EQ(terminal.cell(0, 0).background, 4) << "the whole canvas drawn again";
}

// Each bell rung since the last frame sounds, up to a bound; a terminal without a bell flashes.
TEST(ScreenPainter, RingsEachBellUpToABoundAFrame) {
  TerminalCapabilities entry = ansiEntry();
  entry.audibleBell = "\a";
  entry.flashScreen = "\x1B[?5h\x1B[?5l";
  const auto glyphs = glyphTable(
      true, [](char32_t) { return true; }, "");
  const ScreenPainter painter(entry, ColorDepth::sixteen, glyphs);
  const std::uint64_t cap = ScreenPainter::kMaxBellsPerFrame;
  for (const std::uint64_t rung :
       {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3}, cap, cap + 1, std::uint64_t{4096}}) {
    std::string out;
    painter.ringBells(rung, out);
    EXPECT_EQ(out, std::string(std::min(rung, cap), '\a')) << rung;
  }
  entry.audibleBell.clear();
  const ScreenPainter flashing(entry, ColorDepth::sixteen, glyphs);
  std::string out;
  flashing.ringBells(2, out);
  EXPECT_EQ(out, "\x1B[?5h\x1B[?5l\x1B[?5h\x1B[?5l");
}

}  // namespace
}  // namespace qm
