/*
 * Checks how printed text, control bytes, tabs and numbers change the cells and cursor of a
 * Screen. A test usually places the cursor with moveTo, sometimes sets an attribute, prints, and
 * then compares rows, attributes and cursor with what is expected. Rows and columns count from 1,
 * and column 81 stands for a pending wrap: the row is full but the new line has not happened yet.
 * Rows 1 to 24 scroll as a window, while row 25 stays in place.
 */
#include "console/Printer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ScreenText.h"
#include "console/Attribute.h"

namespace qm {
namespace {

using test::rowText;
using test::runAttribute;
using test::trimmedRow;
using test::trimmedRows;

constexpr std::uint8_t kYellowOnBlue = attribute::make(color::kYellow, color::kBlue);
constexpr std::uint8_t kWhiteOnRed = attribute::make(color::kBrightWhite, color::kRed);

struct Position {
  int row;
  int column;
  // EXPECT_EQ needs this comparison, and the stream operator below makes a mismatch readable as
  // (row,column).
  friend bool operator==(const Position&, const Position&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << "(" << p.row << "," << p.column << ")";
  }
};

Position cursorOf(const Screen& screen) {
  return {screen.row(), screen.column()};
}

// Every row says which row it is, so that scrolling shows; row 25 says "status".
Screen labelledScreen() {
  Screen screen;
  for (int row = 1; row <= kWindowRows; ++row) {
    // Placing the cursor for each row avoids line breaks, which would scroll the labels away at
    // the window bottom.
    screen.moveTo(row, 1);
    printText(screen, "row " + std::to_string(row));
  }
  screen.moveTo(kStatusRow, 1);
  printText(screen, "status");
  return screen;
}

// The labelled screen after the window scrolled up `lines` rows.
std::vector<std::string> scrolledLabels(int lines) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kWindowRows; ++row) {
    // After one scroll, row 1 shows "row 2", row 23 shows "row 24", and row 24 is empty because
    // label 25 is past the window.
    const int label = row + lines;
    rows.push_back(label <= kWindowRows ? "row " + std::to_string(label) : "");
  }
  rows.emplace_back("status");
  return rows;
}

// --- The long-string new line ---------------------------------------------------------------

struct LongStringCase {
  int column;
  int length;
  // Where the first character must land; not looked at when the length is 0, since nothing is
  // written then.
  Position textStart;
  Position cursorAfter;
};

std::ostream& operator<<(std::ostream& out, const LongStringCase& c) {
  return out << c.length << " bytes from column " << c.column;
}

class LongStringRule : public testing::TestWithParam<LongStringCase> {};

// Starts on row 5 of an empty screen, so any cell written in the wrong place shows against blanks.
TEST_P(LongStringRule, StartsOnTheNextRowOnlyWhenTheStringDoesNotFit) {
  const LongStringCase& c = GetParam();
  Screen screen;
  screen.moveTo(5, c.column);
  printText(screen, std::string(static_cast<std::size_t>(c.length), 'x'));
  EXPECT_EQ(cursorOf(screen), c.cursorAfter);
  if (c.length == 0) return;
  EXPECT_EQ(screen.cell(c.textStart.row, c.textStart.column).character, 'x');
  // A blank just before the start proves that this cell is the beginning of the string and not its
  // middle.
  if (c.textStart.column > 1) {
    EXPECT_EQ(screen.cell(c.textStart.row, c.textStart.column - 1).character, ' ');
  }
  // A string that moves to the next row must move whole, leaving no part of itself on row 5.
  if (c.textStart.row != 5) {
    EXPECT_EQ(trimmedRow(screen, 5), "");
  }
}

// Two traces: 100 bytes from column 1 put 80 on row 5 and 20 on row 6, so the cursor ends at
// column 21. 90 bytes from a pending wrap fill row 6 and put 10 on row 7, ending at column 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongStringRule,
    testing::Values(
        // 64 bytes at column 20: only 61 columns remain.
        LongStringCase{20, 64, {6, 1}, {6, 65}}, LongStringCase{20, 61, {5, 20}, {5, 81}},
        LongStringCase{20, 62, {6, 1}, {6, 63}}, LongStringCase{80, 1, {5, 80}, {5, 81}},
        LongStringCase{80, 2, {6, 1}, {6, 3}},
        // Never from column 1: a long string wraps instead.
        LongStringCase{1, 100, {5, 1}, {6, 21}}, LongStringCase{1, 80, {5, 1}, {5, 81}},
        // A pending wrap: the first character starts the new line.
        LongStringCase{81, 1, {6, 1}, {6, 2}}, LongStringCase{81, 90, {6, 1}, {7, 11}},
        // An empty string never moves the cursor.
        LongStringCase{40, 0, {5, 40}, {5, 40}}, LongStringCase{81, 0, {5, 81}, {5, 81}}));

// --- The pending wrap -----------------------------------------------------------------------

class PendingWrapAtWindowBottom : public testing::TestWithParam<int> {};

// Runs for rows 24 and 25, the two rows from which a new line has to scroll the window. Filling
// the row must change nothing else; only the next character triggers the scroll, and it lands at
// the start of row 24.
TEST_P(PendingWrapAtWindowBottom, EightyCharactersScrollNothingUntilTheNextCharacter) {
  const int row = GetParam();
  Screen screen = labelledScreen();
  screen.moveTo(row, 1);
  const std::string full(kScreenColumns, 'a');
  printText(screen, full);

  std::vector<std::string> expected = scrolledLabels(0);
  // The vector counts from 0 and the screen from 1, hence the row minus one here and below.
  expected[static_cast<std::size_t>(row - 1)] = full;
  EXPECT_EQ(trimmedRows(screen), expected);
  EXPECT_EQ(cursorOf(screen), (Position{row, 81}));
  EXPECT_TRUE(screen.wrapPending());

  printText(screen, "b");
  expected = scrolledLabels(1);
  // A full row 24 moves up with the scroll to row 23, which is index 22.
  if (row == kWindowRows) expected[kWindowRows - 2] = full;
  // A full row 25 is outside the scrolled window, so it stays where it is while the labels above
  // move up.
  if (row == kStatusRow) expected[kStatusRow - 1] = full;
  expected[kWindowRows - 1] = "b";
  EXPECT_EQ(trimmedRows(screen), expected);
  EXPECT_EQ(cursorOf(screen), (Position{kWindowRows, 2}));
}

INSTANTIATE_TEST_SUITE_P(Rows, PendingWrapAtWindowBottom, testing::Values(24, 25));

struct AfterFullRowCase {
  const char* name;
  std::vector<std::string> prints;  // after 80 characters printed on row 3
  Position cursorAfter;
};

std::ostream& operator<<(std::ostream& out, const AfterFullRowCase& c) {
  return out << c.name;
}

class AfterFullRow : public testing::TestWithParam<AfterFullRowCase> {};

// A line break at a pending wrap uses that wrap up instead of adding to it, so a carriage return
// alone leads from row 3 to row 4, not row 5. In CR LF the first byte uses the wrap and the second
// starts another line, giving row 5. A bell or an empty string leaves the wrap pending at column
// 81.
TEST_P(AfterFullRow, LineBreaksAtAPendingWrapGiveOneNewLineEach) {
  Screen screen;
  screen.moveTo(3, 1);
  printText(screen, std::string(kScreenColumns, 'x'));
  for (const std::string& text : GetParam().prints)
    printText(screen, text);
  EXPECT_EQ(cursorOf(screen), GetParam().cursorAfter);
  EXPECT_EQ(rowText(screen, 3), std::string(kScreenColumns, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterFullRow,
                         testing::Values(AfterFullRowCase{"CarriageReturn", {"\r"}, {4, 1}},
                                         AfterFullRowCase{"LineFeed", {"\n"}, {4, 1}},
                                         AfterFullRowCase{"CrLf", {"\r\n"}, {5, 1}},
                                         AfterFullRowCase{"LfCr", {"\n\r"}, {5, 1}},
                                         AfterFullRowCase{"CrThenLfApart", {"\r", "\n"}, {5, 1}},
                                         AfterFullRowCase{"Character", {"y"}, {4, 2}},
                                         AfterFullRowCase{"CrThenCharacter", {"\ry"}, {4, 2}},
                                         AfterFullRowCase{"Bell", {"\a"}, {3, 81}},
                                         AfterFullRowCase{"Nothing", {""}, {3, 81}}),
                         test::CaseName());

// The same rule within one call: the break after 80 characters goes to row 4 only. The line end
// that printTextLine adds uses up the wrap too, so 80 characters from row 10 leave the cursor on
// row 11, with no empty row between.
TEST(Printing, LineBreakInTheSameStringAsAFullRowGivesOneNewLine) {
  Screen screen;
  screen.moveTo(3, 1);
  printText(screen, std::string(kScreenColumns, 'x') + "\ry");
  EXPECT_EQ(trimmedRow(screen, 4), "y");

  screen.moveTo(10, 1);
  printTextLine(screen, std::string(kScreenColumns, 'z'));
  EXPECT_EQ(cursorOf(screen), (Position{11, 1}));
}

// --- Control bytes --------------------------------------------------------------------------

TEST(Printing, CarriageReturnAndLineFeedEachStartANewLineAndClearNothing) {
  Screen screen = labelledScreen();
  screen.moveTo(2, 10);
  // Traced: "ab" lands at columns 10 and 11 of row 2, the CR goes to row 3 and the LF to row 4,
  // where "cd" covers the first two letters of the label. The later LF and CR each go down one
  // more row, to 5 and 6.
  printText(screen, "ab\r\ncd\nef\rg");
  EXPECT_EQ(trimmedRow(screen, 2), "row 2    ab");
  EXPECT_EQ(trimmedRow(screen, 3), "row 3");
  EXPECT_EQ(trimmedRow(screen, 4), "cdw 4");
  EXPECT_EQ(trimmedRow(screen, 5), "efw 5");
  EXPECT_EQ(trimmedRow(screen, 6), "gow 6");
  EXPECT_EQ(cursorOf(screen), (Position{6, 2}));
}

TEST(Printing, BellRingsWithoutMovingTheCursorOrWriting) {
  Screen screen;
  printText(screen, "a\a\ab");
  EXPECT_EQ(screen.bellCount(), 2u);
  EXPECT_EQ(trimmedRow(screen, 1), "ab");
  EXPECT_EQ(cursorOf(screen), (Position{1, 3}));
}

struct TabStopCase {
  int column;
  // Column the cursor ends in; 81 means the blanks reached the end of the row and left a wrap
  // pending.
  int stop;
};

std::ostream& operator<<(std::ostream& out, const TabStopCase& c) {
  return out << "from column " << c.column;
}

class TabByte : public testing::TestWithParam<TabStopCase> {};

TEST_P(TabByte, WritesBlanksInTheCurrentAttributeUpToTheNextStop) {
  const TabStopCase& c = GetParam();
  Screen screen;
  screen.moveTo(6, 1);
  // The row is filled with '#' first so that blanks written by the tab can be told from cells it
  // never touched. The attribute changes only afterwards, so the filler keeps 0x07.
  printText(screen, std::string(kScreenColumns, '#'));
  screen.moveTo(6, c.column);
  screen.setAttribute(kYellowOnBlue);
  printText(screen, "\t");
  EXPECT_EQ(cursorOf(screen), (Position{6, c.stop}));
  const int blanks = c.stop - c.column;
  EXPECT_EQ(rowText(screen, 6, c.column, blanks),
            std::string(static_cast<std::size_t>(blanks), ' '));
  EXPECT_EQ(runAttribute(screen, 6, c.column, blanks), kYellowOnBlue);
  // A stop of 81 has no cell to look at. Elsewhere the cell at the stop must keep its '#', as the
  // tab writes only up to the column before it.
  if (c.stop <= kScreenColumns) {
    EXPECT_EQ(screen.cell(6, c.stop), (Cell{'#', 0x07}));
  }
  EXPECT_EQ(trimmedRow(screen, 7), "");
}

// Stops are eight columns apart: 9, 17 and so on to 73. From column 73 on, the blanks run to the
// row's end.
INSTANTIATE_TEST_SUITE_P(Stops, TabByte,
                         testing::Values(TabStopCase{1, 9}, TabStopCase{2, 9}, TabStopCase{8, 9},
                                         TabStopCase{9, 17}, TabStopCase{40, 41},
                                         TabStopCase{72, 73}, TabStopCase{73, 81},
                                         TabStopCase{74, 81}, TabStopCase{80, 81}));

// The pending wrap is taken first, so the tab counts from column 1 of the next row: eight blanks,
// then 'x' in column 9. The second half reaches the same state through moveTo alone, without
// printing a full row.
TEST(Printing, TabFromAPendingWrapFillsTheNextRowToColumn9) {
  Screen screen;
  screen.setAttribute(kWhiteOnRed);
  screen.moveTo(6, 1);
  printText(screen, std::string(kScreenColumns, '#') + "\tx");
  EXPECT_EQ(rowText(screen, 7, 1, 10), "        x ");
  EXPECT_EQ(runAttribute(screen, 7, 1, 9), kWhiteOnRed);
  EXPECT_EQ(cursorOf(screen), (Position{7, 10}));

  screen.moveTo(12, 81);
  printText(screen, "\t");
  EXPECT_EQ(cursorOf(screen), (Position{13, 9}));
}

TEST(Printing, HomeMovesToTheTopLeftAndClearsNothing) {
  Screen screen = labelledScreen();
  screen.moveTo(10, 20);
  // The vertical tab acts in the middle of a string: "abc" stays on row 10, and 'Z' replaces only
  // the first letter of row 1's label.
  printText(screen, "abc\vZ");
  EXPECT_EQ(trimmedRow(screen, 10), "row 10" + std::string(13, ' ') + "abc");
  EXPECT_EQ(trimmedRow(screen, 1), "Zow 1");
  EXPECT_EQ(cursorOf(screen), (Position{1, 2}));
}

// The clear wipes the "abc" printed just before it and gives blank cells the current attribute
// too; 'd' then goes to the top left.
TEST(Printing, FormFeedClearsTheWholeScreenInTheCurrentAttribute) {
  Screen screen = labelledScreen();
  screen.moveTo(10, 20);
  screen.setAttribute(kWhiteOnRed);
  printText(screen, "abc\fd");
  EXPECT_EQ(screen.cell(1, 1), (Cell{'d', kWhiteOnRed}));
  EXPECT_EQ(rowText(screen, 1, 2), std::string(79, ' '));
  for (int row = 2; row <= kScreenRows; ++row) {
    EXPECT_EQ(rowText(screen, row), std::string(kScreenColumns, ' ')) << row;
    EXPECT_EQ(runAttribute(screen, row, 1, kScreenColumns), kWhiteOnRed) << row;
  }
  EXPECT_EQ(cursorOf(screen), (Position{1, 2}));
}

struct CursorMoveCase {
  const char* name;
  char byte;
  Position from;
  Position to;
};

std::ostream& operator<<(std::ostream& out, const CursorMoveCase& c) {
  return out << c.name;
}

class CursorMoveByte : public testing::TestWithParam<CursorMoveCase> {};

TEST_P(CursorMoveByte, MovesInsideTheWindowAndWritesNothing) {
  const CursorMoveCase& c = GetParam();
  Screen screen = labelledScreen();
  // Taken before the move so that a scroll or a written blank would show as a difference.
  const std::vector<std::string> before = trimmedRows(screen);
  screen.moveTo(c.from.row, c.from.column);
  printText(screen, std::string(1, c.byte));
  EXPECT_EQ(cursorOf(screen), c.to);
  EXPECT_EQ(trimmedRows(screen), before);
}

constexpr char kRight = 28;
constexpr char kLeft = 29;
constexpr char kUp = 30;
constexpr char kDown = 31;

// Right and left cross row ends inside the window but stop at its corners and at both ends of row
// 25. Up and down never enter or leave row 25, and up keeps column 81, so the wrap stays pending.
// Right from column 81 lands on the same cell as right from column 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorMoveByte,
    testing::Values(CursorMoveCase{"RightInRow", kRight, {5, 10}, {5, 11}},
                    CursorMoveCase{"RightWraps", kRight, {5, 80}, {6, 1}},
                    CursorMoveCase{"RightFromPendingWrap", kRight, {5, 81}, {6, 1}},
                    CursorMoveCase{"RightAtWindowEnd", kRight, {24, 80}, {24, 80}},
                    CursorMoveCase{"RightAtWindowEndPending", kRight, {24, 81}, {24, 81}},
                    CursorMoveCase{"RightOnRow25", kRight, {25, 10}, {25, 11}},
                    CursorMoveCase{"RightAtRow25End", kRight, {25, 80}, {25, 80}},
                    CursorMoveCase{"LeftInRow", kLeft, {5, 10}, {5, 9}},
                    CursorMoveCase{"LeftWraps", kLeft, {5, 1}, {4, 80}},
                    CursorMoveCase{"LeftAtWindowStart", kLeft, {1, 1}, {1, 1}},
                    CursorMoveCase{"LeftFromPendingWrap", kLeft, {5, 81}, {5, 80}},
                    CursorMoveCase{"LeftOnRow25", kLeft, {25, 10}, {25, 9}},
                    CursorMoveCase{"LeftAtRow25Start", kLeft, {25, 1}, {25, 1}},
                    CursorMoveCase{"Up", kUp, {5, 10}, {4, 10}},
                    CursorMoveCase{"UpAtTop", kUp, {1, 10}, {1, 10}},
                    CursorMoveCase{"UpOnRow25", kUp, {25, 10}, {25, 10}},
                    CursorMoveCase{"UpFromPendingWrap", kUp, {5, 81}, {4, 81}},
                    CursorMoveCase{"Down", kDown, {5, 10}, {6, 10}},
                    CursorMoveCase{"DownAtWindowBottom", kDown, {24, 10}, {24, 10}},
                    CursorMoveCase{"DownOnRow25", kDown, {25, 10}, {25, 10}}),
    test::CaseName());

TEST(Printing, EveryOtherByteShowsItsGlyph) {
  // The ten bytes that act instead of showing a glyph. The remaining 246, NUL among them, must
  // each fill one cell.
  const std::string acting = "\a\t\n\v\f\r\x1c\x1d\x1e\x1f";
  std::string glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    if (acting.find(static_cast<char>(byte)) == std::string::npos) {
      glyphs += static_cast<char>(byte);
    }
  }
  ASSERT_EQ(glyphs.size(), 246u);
  Screen screen;
  screen.setAttribute(kYellowOnBlue);
  printText(screen, glyphs);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const int row = 1 + static_cast<int>(i) / kScreenColumns;
    const int column = 1 + static_cast<int>(i) % kScreenColumns;
    ASSERT_EQ(screen.cell(row, column), (Cell{static_cast<std::uint8_t>(glyphs[i]), kYellowOnBlue}))
        << "byte " << static_cast<int>(static_cast<std::uint8_t>(glyphs[i]));
  }
  // 246 glyphs are three full rows of 80 and six more, which leaves the cursor at row 4, column 7.
  EXPECT_EQ(cursorOf(screen), (Position{4, 7}));
  EXPECT_EQ(screen.bellCount(), 0u);
}

// --- New line and scrolling -----------------------------------------------------------------

struct NewLineCase {
  const char* name;
  int row;
  // Selects printTextLine, whose own line end makes the new line; otherwise the break has to be in
  // the text.
  bool asPrintLine;
  const char* text;
};

std::ostream& operator<<(std::ostream& out, const NewLineCase& c) {
  return out << c.name;
}

class NewLineAtWindowBottom : public testing::TestWithParam<NewLineCase> {};

// A new line from row 24 or row 25 has the same result: the window scrolls once and the cursor
// goes to the start of row 24. The row that opens at the bottom takes the current attribute, while
// row 25 keeps both its text and its startup attribute.
TEST_P(NewLineAtWindowBottom, ScrollsRows1To24AndLeavesRow25) {
  const NewLineCase& c = GetParam();
  Screen screen = labelledScreen();
  screen.setAttribute(kWhiteOnRed);
  screen.moveTo(c.row, 10);
  if (c.asPrintLine) {
    printTextLine(screen, c.text);
  } else {
    printText(screen, c.text);
  }
  EXPECT_EQ(trimmedRows(screen), scrolledLabels(1));
  EXPECT_EQ(runAttribute(screen, kWindowRows, 1, kScreenColumns), kWhiteOnRed);
  EXPECT_EQ(runAttribute(screen, kStatusRow, 1, kScreenColumns), attribute::kStartup);
  EXPECT_EQ(cursorOf(screen), (Position{kWindowRows, 1}));
}

INSTANTIATE_TEST_SUITE_P(Cases, NewLineAtWindowBottom,
                         testing::Values(NewLineCase{"PrintLineOnRow24", 24, true, ""},
                                         NewLineCase{"LineFeedOnRow24", 24, false, "\n"},
                                         NewLineCase{"CarriageReturnOnRow25", 25, false, "\r"},
                                         NewLineCase{"PrintLineOnRow25", 25, true, ""}),
                         test::CaseName());

TEST(Printing, PrintLineOnRow25WritesThereThenScrollsOnlyTheWindow) {
  Screen screen = labelledScreen();
  screen.moveTo(kStatusRow, 1);
  printTextLine(screen, "hello");
  std::vector<std::string> expected = scrolledLabels(1);
  // "hello" covers five of the six letters of "status", so the last 's' remains.
  expected[kStatusRow - 1] = "hellos";
  EXPECT_EQ(trimmedRows(screen), expected);
  EXPECT_EQ(cursorOf(screen), (Position{kWindowRows, 1}));
}

TEST(Printing, NewLineAboveRow24MovesDownWithoutScrolling) {
  Screen screen = labelledScreen();
  screen.moveTo(23, 40);
  printTextLine(screen, "");
  EXPECT_EQ(trimmedRows(screen), scrolledLabels(0));
  EXPECT_EQ(cursorOf(screen), (Position{24, 1}));
}

// 80 of the 85 characters fill row 25. The next one takes the pending wrap, which scrolls the
// window, and the last five end up on row 24.
TEST(Printing, TextOverflowingRow25ContinuesOnRow24AfterAScroll) {
  Screen screen = labelledScreen();
  screen.moveTo(kStatusRow, 1);
  printText(screen, std::string(85, 'q'));
  std::vector<std::string> expected = scrolledLabels(1);
  expected[kWindowRows - 1] = "qqqqq";
  expected[kStatusRow - 1] = std::string(kScreenColumns, 'q');
  EXPECT_EQ(trimmedRows(screen), expected);
}

// --- tab(n) and numbers ---------------------------------------------------------------------

struct TabCase {
  int column;
  int target;
  Position cursorAfter;
};

std::ostream& operator<<(std::ostream& out, const TabCase& c) {
  return out << "tab(" << c.target << ") from column " << c.column;
}

class TabToColumn : public testing::TestWithParam<TabCase> {};

// Rows 8 and 9 are filled with '#' so that the blanks can be checked whichever row they land on.
// When the cursor is already past the target, the blanks start at column 1 of row 9.
TEST_P(TabToColumn, PrintsBlanksToTheColumnOrOnTheNextRow) {
  const TabCase& c = GetParam();
  Screen screen;
  screen.moveTo(8, 1);
  printText(screen, std::string(kScreenColumns, '#'));
  screen.moveTo(9, 1);
  printText(screen, std::string(kScreenColumns, '#'));
  screen.moveTo(8, c.column);
  screen.setAttribute(kYellowOnBlue);
  tabToColumn(screen, c.target);
  EXPECT_EQ(cursorOf(screen), c.cursorAfter);
  // From column 8 to target 7 the cursor ends on row 9, so the blanks are columns 1 to 6. From
  // column 1 they start where the cursor was, on row 8.
  const int first = c.cursorAfter.row == 8 ? c.column : 1;
  const int blanks = c.cursorAfter.column - first;
  EXPECT_EQ(rowText(screen, c.cursorAfter.row, first, blanks),
            std::string(static_cast<std::size_t>(blanks), ' '));
  if (blanks > 0) {
    EXPECT_EQ(runAttribute(screen, c.cursorAfter.row, first, blanks), kYellowOnBlue);
  }
  // The target column itself is not written; it is where the next character goes.
  EXPECT_EQ(screen.cell(c.cursorAfter.row, c.cursorAfter.column).character, '#');
}

// Being at the target already prints nothing. A pending wrap counts as past every column, so even
// target 80 is reached on row 9.
INSTANTIATE_TEST_SUITE_P(Cases, TabToColumn,
                         testing::Values(TabCase{1, 7, {8, 7}}, TabCase{7, 7, {8, 7}},
                                         TabCase{8, 7, {9, 7}}, TabCase{3, 80, {8, 80}},
                                         TabCase{30, 1, {9, 1}}, TabCase{1, 1, {8, 1}},
                                         TabCase{81, 80, {9, 80}}, TabCase{81, 9, {9, 9}}));

// With its sign column and trailing blank, 1234 takes six columns and leaves the cursor at 7,
// already on target. 12345 takes seven and leaves it at 8, so the tab continues on the next row.
TEST(Printing, NumberThenTab7StaysOnTheRowUpToFourDigitsAndMovesOnFromFive) {
  Screen screen;
  screen.moveTo(3, 1);
  printNumber(screen, 1234);
  tabToColumn(screen, 7);
  printText(screen, "x");
  EXPECT_EQ(trimmedRow(screen, 3), " 1234 x");

  screen.moveTo(5, 1);
  printNumber(screen, 12345);
  tabToColumn(screen, 7);
  printText(screen, "x");
  EXPECT_EQ(trimmedRow(screen, 5), " 12345");
  EXPECT_EQ(trimmedRow(screen, 6), "      x");
}

// The sign column, D digits and the trailing blank take D + 2 columns, and a minus takes no more
// room than the blank. The loop stops at sixteen digits because 1e16 is printed with an exponent.
TEST(Printing, WholeNumberOfDDigitsLeavesTheCursorAtColumnDPlus3) {
  double value = 1;
  for (int digits = 1; digits <= 16; ++digits, value *= 10) {
    for (double signedValue : {value, -value}) {
      Screen screen;
      printNumber(screen, signedValue);
      EXPECT_EQ(screen.column(), digits + 3) << signedValue;
    }
  }
}

// The number takes eight columns with its blanks, but only six remain from column 75, so it moves
// whole to row 3 and leaves the cursor at column 9.
TEST(Printing, NumberTooLongForTheRowStartsOnTheNextRow) {
  Screen screen;
  screen.moveTo(2, 75);
  printNumber(screen, 123456);
  EXPECT_EQ(trimmedRow(screen, 3), " 123456");
  EXPECT_EQ(cursorOf(screen), (Position{3, 9}));
}

}  // namespace
}  // namespace qm
