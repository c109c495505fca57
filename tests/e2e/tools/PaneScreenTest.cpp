/*
 * Feeds captured tmux text to parseCapture and checks the character, colours and attributes of
 * chosen cells. One parameterized test runs through the table of cases, parsing each on its own;
 * the plain tests after it use smaller panes for text that is too wide, too tall, too short or cut
 * off inside an escape sequence. The last test checks how charactersOf splits UTF-8.
 */
#include "PaneScreen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"

namespace qm::e2e {
namespace {

// PC palette numbers.
constexpr Colour kBlack = 0;
// The palette's order is not that of the SGR codes: 34 selects terminal colour 4, which becomes
// blue, 1, while 31 selects terminal colour 1, which becomes red, 4. A bright colour is its dark
// one plus 8, so bold red is 12.
constexpr Colour kBlue = 1;
constexpr Colour kRed = 4;
constexpr Colour kBrown = 6;
constexpr Colour kLightBlue = 9;
constexpr Colour kLightRed = 12;
constexpr Colour kLightMagenta = 13;
constexpr Colour kYellow = 14;
constexpr Colour kDefault = kDefaultColour;
constexpr Colour kOther = kOtherColour;

// Row and column count from 1, as PaneScreen::at takes them. The cell holds the colours after any
// swap: red text in reverse is expected as the default foreground on red.
struct ExpectedCell {
  int row;
  int column;
  Cell cell;
};

struct CaptureCase {
  const char* name;
  const char* capture;  // rows of `tmux capture-pane -p -e -N`
  // The test looks at no other cells, so a case that cares about a blank has to list it.
  std::vector<ExpectedCell> cells;
};

// GoogleTest prints the parameter with this when a test fails; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CaptureCase& c) {
  return out << c.name;
}

class CaptureTest : public testing::TestWithParam<CaptureCase> {};

// Most captures are what tmux 3.3 printed for text written with the sequences in the comment;
// tmux splits and rewrites them (1;31 into 1 and 31, 22 and 27 into 0 and the colours again).
const CaptureCase kCaptureCases[] = {
    {"BoldBrightensTheForegroundReverseSwaps",
     // \e[1;31mA \e[22mB \e[7mC \e[27mD
     "\x1b[1m\x1b[31mA\x1b[0m\x1b[31m\x1b[49mB\x1b[7mC\x1b[0m\x1b[31m\x1b[49mD",
     {{1, 1, {"A", kLightRed, kDefault, true, false}},
      {1, 2, {"B", kRed, kDefault, false, false}},
      {1, 3, {"C", kDefault, kRed, false, true}},
      {1, 4, {"D", kRed, kDefault, false, false}}}},
    {"TwoHundredFiftySixColours",
     // \e[38;5;3mE \e[38;5;200mF \e[48;5;12mG \e[39;49mH
     "\x1b[38;5;3mE\x1b[38;5;200mF\x1b[48;5;12mG\x1b[39m\x1b[49mH",
     {{1, 1, {"E", kBrown, kDefault, false, false}},
      {1, 2, {"F", kOther, kDefault, false, false}},
      {1, 3, {"G", kOther, kLightBlue, false, false}},
      {1, 4, {"H", kDefault, kDefault, false, false}}}},
    {"BrightColoursAndCombinedAttributes",
     // \e[91mI \e[104mJ \e[1;7;33;44mK \e[0mL
     "\x1b[91mI\x1b[104mJ\x1b[1;7m\x1b[33m\x1b[44mK\x1b[0m\x1b[39m\x1b[49mL",
     {{1, 1, {"I", kLightRed, kDefault, false, false}},
      {1, 2, {"J", kLightRed, kLightBlue, false, false}},
      {1, 3, {"K", kBlue, kYellow, true, true}},
      {1, 4, {"L", kDefault, kDefault, false, false}}}},
    {"DirectColourAndIgnoredAttributes",
     // \e[38;2;10;20;30mM \e[0m\e[2;3;4mN \e[0m\e[4:3mO
     "\x1b[38;2;10;20;30mM\x1b[2;3;4m\x1b[39mN\x1b[0;4:3m\x1b[39m\x1b[49mO",
     {{1, 1, {"M", kOther, kDefault, false, false}},
      {1, 2, {"N", kDefault, kDefault, false, false}},
      {1, 3, {"O", kDefault, kDefault, false, false}}}},
    {"ShortRowEndsInDefaultBlanks",
     // \e[44m   \e[K: the erased rest of the row is not in the capture
     "\x1b[0m\x1b[39m\x1b[44m   ",
     {{1, 3, {" ", kDefault, kBlue, false, false}},
      {1, 4, {" ", kDefault, kDefault, false, false}},
      {1, 8, {" ", kDefault, kDefault, false, false}}}},
    {"BoldLeavesTheDefaultForeground",
     // \e[35;1mP\e[m \e[1mQ
     "\x1b[1m\x1b[35m\x1b[49mP\x1b[0m\x1b[39m\x1b[49m \x1b[1mQ",
     {{1, 1, {"P", kLightMagenta, kDefault, true, false}},
      {1, 2, {" ", kDefault, kDefault, false, false}},
      {1, 3, {"Q", kDefault, kDefault, true, false}}}},
    {"LineDrawingSetBetweenShiftOutAndShiftIn",
     // \e(0lqk\e(B▒█
     "\x1b[0m\x1b[39m\x1b[49m\x0elqk\x0f\xe2\x96\x92\xe2\x96\x88",
     {{1, 1, {"┌", kDefault, kDefault, false, false}},
      {1, 2, {"─", kDefault, kDefault, false, false}},
      {1, 3, {"┐", kDefault, kDefault, false, false}},
      {1, 4, {"▒", kDefault, kDefault, false, false}},
      {1, 5, {"█", kDefault, kDefault, false, false}}}},
    {"TitleScreenRowsCarryTheirColours",
     // The program's title screen: its banner row, then the next row begins in the same colours.
     "\x1b[31m\x1b[40m\xe2\x96\x88\xe2\x96\x88\x1b[93m\x1b[41mV1.0\n"
     "\x1b[30m\x1b[44m  \n"
     "  ",
     {{1, 1, {"█", kRed, kBlack, false, false}},
      {1, 3, {"V", kYellow, kRed, false, false}},
      {1, 6, {"0", kYellow, kRed, false, false}},
      {2, 1, {" ", kBlack, kBlue, false, false}},
      {3, 1, {" ", kBlack, kBlue, false, false}}}},
    // Forms tmux does not print, as a terminal program writes them.
    {"BoldAndReverseEndedBy22And27",
     "\x1b[1;7;32;40mA\x1b[22mB\x1b[27mC",
     {{1, 1, {"A", kBlack, 10, true, true}},
      {1, 2, {"B", kBlack, 2, false, true}},
      {1, 3, {"C", 2, kBlack, false, false}}}},
    {"ParametersAfterAnExtendedColourStillApply",
     "\x1b[38;5;1;1mX\x1b[0;38;2;1;2;3;7mY\x1b[0;38:5:4;48:2::1:2:3mZ\x1b[mW",
     {{1, 1, {"X", kLightRed, kDefault, true, false}},
      {1, 2, {"Y", kDefault, kOther, false, true}},
      {1, 3, {"Z", kBlue, kOther, false, false}},
      {1, 4, {"W", kDefault, kDefault, false, false}}}},
    {"OtherSequencesTakeNoCell",
     "\x1b]8;;http://x\x1b\\A\x1b[?25lB\x1b[2KC\x1b]0;title\x07"
     "D",
     {{1, 1, {"A", kDefault, kDefault, false, false}},
      {1, 2, {"B", kDefault, kDefault, false, false}},
      {1, 3, {"C", kDefault, kDefault, false, false}},
      {1, 4, {"D", kDefault, kDefault, false, false}}}},
};

TEST_P(CaptureTest, ReadsEveryCell) {
  const CaptureCase& c = GetParam();
  // Cases have to stay within 8 columns and 3 rows, because at() turns a position into an index
  // without checking it.
  const PaneScreen screen = parseCapture(c.capture, 8, 3);
  for (const ExpectedCell& expected : c.cells) {
    const Cell& cell = screen.at(expected.row, expected.column);
    // Names the cell in a failure message, since the same five checks run for each one.
    SCOPED_TRACE("row " + std::to_string(expected.row) + ", column " +
                 std::to_string(expected.column));
    EXPECT_EQ(cell.character, expected.cell.character);
    EXPECT_EQ(cell.foreground, expected.cell.foreground);
    EXPECT_EQ(cell.background, expected.cell.background);
    EXPECT_EQ(cell.bold, expected.cell.bold);
    EXPECT_EQ(cell.reverse, expected.cell.reverse);
  }
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureTest, testing::ValuesIn(kCaptureCases), test::CaseName());

TEST(CaptureTest, TextPastThePaneWidthAndRowsPastItsHeightAreDropped) {
  // Row 1 has room for D but not for E and F, and reading stops after row 2, before IJ. The cell
  // after GH is still the blank it was built as.
  const PaneScreen screen = parseCapture("ABCDEF\nGH\nIJ\n", 4, 2);
  EXPECT_EQ(screen.at(1, 4).character, "D");
  EXPECT_EQ(screen.at(2, 1).character, "G");
  EXPECT_EQ(screen.at(2, 3).character, " ");
}

TEST(CaptureTest, MissingRowsAreBlank) {
  // The row loop ends with the capture, so rows 2 and 3 keep the cells the constructor made.
  const PaneScreen screen = parseCapture("A", 2, 3);
  EXPECT_EQ(screen.at(3, 2), Cell{});
}

TEST(CaptureTest, AnUnfinishedSequenceEndsTheRow) {
  // The sequence has no final byte before the line break, so the rest of row 1 is skipped. The
  // capture is split into rows first, which is why B is still read.
  const PaneScreen screen = parseCapture("A\x1b[3\nB", 2, 2);
  EXPECT_EQ(screen.at(1, 1).character, "A");
  EXPECT_EQ(screen.at(1, 2).character, " ");
  EXPECT_EQ(screen.at(2, 1).character, "B");
}

TEST(CharactersTest, SplitsUtf8AndKeepsStrayBytes) {
  // The characters take 1, 3, 2, 1 and 1 bytes; 0xff begins no UTF-8 character and stands alone.
  // The literal is split before b because b is a hex digit and would join the \xff escape.
  EXPECT_EQ(charactersOf("a█¤\xff"
                         "b"),
            (std::vector<std::string>{"a", "█", "¤", "\xff", "b"}));
}

}  // namespace
}  // namespace qm::e2e
