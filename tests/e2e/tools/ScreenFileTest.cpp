/*
 * Checks reading, comparing and saving screens against one small screen kept in two forms:
 * kSmallScreen, the file's text, and smallPane, a pane that satisfies it. The comparison tests
 * parse the first, change or enlarge the second, and look at the differences that come back. A
 * change to either form must be made in the other too, and in the cases that name its cells. The
 * saving tests go the other way, from a pane to a file's text and back through the parser.
 */
#include "ScreenFile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"

namespace qm::e2e {
namespace {

// Indexes into the PC palette, whose order is not that of the ANSI colours: there 1 is red and 4
// is blue.
constexpr Colour kBlue = 1;
constexpr Colour kRed = 4;
constexpr Colour kYellow = 14;
constexpr Colour kWhite = 15;

// A 4x2 screen: "█AB " in yellow on red but for the red-on-blue block, then " ¤¤C", its second
// cell anything at all, the others on blue.
constexpr const char* kSmallScreen =
    "# A small screen.\n"
    "size 4x2\n"
    "look a yellow on red\n"
    "look b red on blue\n"
    "look . any\n"
    "look w any on blue\n"
    "text\n"
    "|█AB |\n"
    "| ¤¤C|\n"
    "looks\n"
    "|baaa|\n"
    "|w.ww|\n";

// A failed parse is reported with EXPECT, because gtest's ASSERT macros cannot be used in a
// function that returns a value. The test then goes on with an empty 0x0 screen.
ExpectedScreen parsed(const std::string& text) {
  std::string error;
  auto screen = parseScreenFile(text, error);
  EXPECT_TRUE(screen) << error;
  return screen.value_or(ExpectedScreen{});
}

// The pane that kSmallScreen expects, cell for cell.
PaneScreen smallPane() {
  // The constructor takes the width first, but at() takes the row first, both counted from 1.
  PaneScreen pane(4, 2);
  pane.at(1, 1) = {"█", kRed, kBlue, false, false};
  pane.at(1, 2) = {"A", kYellow, kRed, false, false};
  pane.at(1, 3) = {"B", kYellow, kRed, false, false};
  pane.at(1, 4) = {" ", kYellow, kRed, false, false};
  pane.at(2, 1) = {" ", kWhite, kBlue, false, false};
  // The one cell of the lower row that is not on blue: it matches only because its look in the
  // file, '.', leaves the background open as well. Its neighbour 'z' has look w and must stay on
  // blue.
  pane.at(2, 2) = {"x", kWhite, kRed, false, false};
  pane.at(2, 3) = {"z", kWhite, kBlue, false, false};
  pane.at(2, 4) = {"C", kWhite, kBlue, false, false};
  return pane;
}

TEST(ScreenFileTest, ReadsTextAndLooks) {
  const ExpectedScreen screen = parsed(kSmallScreen);
  // The sizes are asserted, so that a wrong one ends the test before cells are looked up by
  // position.
  ASSERT_EQ(screen.width, 4);
  ASSERT_EQ(screen.height, 2);
  EXPECT_EQ(screen.characterAt(1, 1), "█");
  EXPECT_EQ(screen.characterAt(1, 4), " ");
  EXPECT_EQ(screen.characterAt(2, 2), kAnyCharacter);
  EXPECT_EQ(screen.lookAt(1, 1), (Look{kRed, kBlue}));
  EXPECT_EQ(screen.lookAt(1, 2), (Look{kYellow, kRed}));
  // A lone "any" in a look line leaves both foreground and background open, which is what a
  // default Look holds.
  EXPECT_EQ(screen.lookAt(2, 2), Look{});
  EXPECT_EQ(screen.characterAt(2, 3), kAnyCharacter);
  EXPECT_EQ(screen.lookAt(2, 4), (Look{kAnyColour, kBlue}));
}

TEST(ScreenFileTest, WithoutLooksNoColourIsExpected) {
  const ExpectedScreen screen = parsed("size 2x1\ntext\n|ab|\n");
  // lookAt still answers for a cell when the file has no looks section, with a Look that accepts
  // every colour.
  EXPECT_EQ(screen.lookAt(1, 2), Look{});
}

struct BadFileCase {
  const char* name;
  const char* text;
  const char* error;  // a part of the message
};

// gtest prints the parameter with this when a case fails; without it the message would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const BadFileCase& c) {
  return out << c.name;
}

class BadScreenFileTest : public testing::TestWithParam<BadFileCase> {};

// Each text should have a single fault, so that the message can come from that fault alone.
// TooManyRows, for one, defines look a, and its second looks row is then all that is wrong.
const BadFileCase kBadFiles[] = {
    {"NoSize", "text\n|ab|\n", "no size"},
    {"BadSize", "size 2 by 1\ntext\n|ab|\n", "WIDTHxHEIGHT"},
    {"NoText", "size 2x1\n", "no text"},
    {"RowTooShort", "size 3x1\ntext\n|ab|\n", "3 characters"},
    {"RowWithoutBars", "size 2x1\ntext\nab\n", "2 characters"},
    {"TooFewRows", "size 2x2\ntext\n|ab|\n", "fewer rows"},
    {"UnknownLook", "size 2x1\nlook a white on blue\ntext\n|ab|\nlooks\n|ax|\n", "'x'"},
    {"UnknownColour", "size 2x1\nlook a pink on blue\ntext\n|ab|\n", "not a look"},
    {"TooManyRows", "size 2x1\nlook a any\ntext\n|ab|\nlooks\n|aa|\n|aa|\n", "more rows"},
    {"StrayLine", "size 2x1\ncolours\ntext\n|ab|\n", "expected size, look or text"},
};

TEST_P(BadScreenFileTest, SaysWhy) {
  std::string error;
  EXPECT_FALSE(parseScreenFile(GetParam().text, error));
  // Only a part of the message is looked for, so its other words may change freely.
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// CaseName makes the `name` member a part of the test's name, so names must be unique within a
// table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, BadScreenFileTest, testing::ValuesIn(kBadFiles), test::CaseName());

// --- Comparing --------------------------------------------------------------------------------

TEST(CompareTest, TheExpectedPaneMatches) {
  EXPECT_TRUE(compareScreens(parsed(kSmallScreen), smallPane(), {}).none());
}

// One cell of smallPane replaced by `cell`, and whether that makes a difference under each
// comparison.
struct ChangeCase {
  const char* name;
  int row;
  int column;
  Cell cell;
  bool differsAsSeen;
  bool differsExactly;
};

std::ostream& operator<<(std::ostream& out, const ChangeCase& c) {
  return out << c.name;
}

class ChangedCellTest : public testing::TestWithParam<ChangeCase> {};

// The positions refer to kSmallScreen. At row 2, column 3, for example, the file has ¤ with look
// w: 'y' is accepted there, but red is not blue, so the cell differs under both comparisons.
const ChangeCase kChanges[] = {
    {"OtherCharacter", 1, 2, {"Z", kYellow, kRed}, true, true},
    {"OtherForeground", 1, 2, {"A", kWhite, kRed}, true, true},
    {"OtherBackground", 1, 2, {"A", kYellow, kBlue}, true, true},
    // Neither shows: the foreground of a blank, the background of a full block.
    {"ForegroundOfABlank", 1, 4, {" ", kWhite, kRed}, false, true},
    {"BackgroundOfAFullBlock", 1, 1, {"█", kRed, kYellow}, false, true},
    {"AnyCharacterInAnyLook", 2, 2, {"y", kRed, kYellow}, false, false},
    {"AnyCharacterKeepsItsBackground", 2, 3, {"y", kWhite, kRed}, true, true},
    {"AnyLookOnBlueTakesAnyForeground", 2, 4, {"C", kRed, kBlue}, false, false},
    {"AnyLookOnBlueWantsBlue", 2, 1, {" ", kWhite, kRed}, true, true},
};

TEST_P(ChangedCellTest, DiffersOnlyWhereItShows) {
  const ChangeCase& c = GetParam();
  PaneScreen pane = smallPane();
  // The pane matched before this, so the changed cell is the only one that can differ and the
  // counts below are 0 or 1.
  pane.at(c.row, c.column) = c.cell;
  const ExpectedScreen expected = parsed(kSmallScreen);
  const Differences asSeen = compareScreens(expected, pane, {});
  const Differences exact = compareScreens(expected, pane, {Comparison::exact});
  EXPECT_EQ(asSeen.cells.size(), c.differsAsSeen ? 1U : 0U);
  EXPECT_EQ(exact.cells.size(), c.differsExactly ? 1U : 0U);
  // Keeps cells[0] from being read when there is no difference.
  if (!asSeen.cells.empty()) {
    EXPECT_EQ(asSeen.cells[0].row, c.row);
    EXPECT_EQ(asSeen.cells[0].column, c.column);
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, ChangedCellTest, testing::ValuesIn(kChanges), test::CaseName());

TEST(CompareTest, SaysWhatItExpectedAndFound) {
  PaneScreen pane = smallPane();
  // Character, foreground and background are all wrong here, yet they make one difference, whose
  // text gives both cells whole.
  pane.at(1, 3) = {"Q", kWhite, kBlue};
  const Differences differences = compareScreens(parsed(kSmallScreen), pane, {});
  ASSERT_EQ(differences.cells.size(), 1U);
  EXPECT_EQ(differences.cells[0].text,
            "row 1, column 3: expected 'B' yellow on red, found 'Q' white on blue");
}

TEST(CompareTest, AnotherSizeDiffers) {
  // Without restBlank even a pane that is only wider does not fit.
  const Differences differences = compareScreens(parsed(kSmallScreen), PaneScreen(5, 2), {});
  EXPECT_EQ(differences.size, "the pane is 5x2, the expected screen 4x2");
  EXPECT_FALSE(differences.none());
}

TEST(CompareTest, ALargerPaneMatchesWithTheRestBlank) {
  const ExpectedScreen expected = parsed(kSmallScreen);
  const PaneScreen small = smallPane();
  PaneScreen large(6, 3);
  for (int row = 1; row <= 2; ++row) {
    for (int column = 1; column <= 4; ++column)
      large.at(row, column) = small.at(row, column);
  }
  // A blank outside the expected screen passes whatever its background, here red.
  large.at(3, 6) = {" ", kWhite, kRed};
  EXPECT_TRUE(compareScreens(expected, large, {Comparison::asSeen, true}).none());

  large.at(3, 6) = {"x", kWhite, kRed};
  const Differences differences = compareScreens(expected, large, {Comparison::asSeen, true});
  ASSERT_EQ(differences.cells.size(), 1U);
  EXPECT_EQ(differences.cells[0].row, 3);
  EXPECT_EQ(differences.cells[0].column, 6);
  // A pane of 3x3 is taller than the expected 4x2 but narrower, and restBlank allows only for a
  // pane that is larger.
  EXPECT_FALSE(compareScreens(expected, PaneScreen(3, 3), {Comparison::asSeen, true}).none());
}

TEST(SavedScreenTest, ReadsBackAsTheSameScreen) {
  PaneScreen pane = smallPane();
  // Puts a character of more than one byte and two colours from outside the palette through the
  // file. The cell is also bold, which an ExpectedScreen has no place for, so it plays no part in
  // the comparison.
  pane.at(2, 2) = {"é", kDefaultColour, kOtherColour, true, false};
  const std::string file = screenFileOf(pane, "A saved pane.");
  // rfind from position 0 finds the text only at the very start. The first look line is that of
  // the top-left cell, red on blue.
  EXPECT_EQ(file.rfind("# A saved pane.\nsize 4x2\nlook a red on blue\n", 0), 0U) << file;
  EXPECT_TRUE(compareScreens(parsed(file), pane, {Comparison::exact}).none()) << file;
}

TEST(SavedScreenTest, EveryLookGetsALetter) {
  // Rows and columns 1 to 18 less 3 give colours -2 to 15, every value above kAnyColour. That
  // makes 18 x 18 = 324 different looks, more than single bytes could tell apart.
  PaneScreen pane(18, 18);
  for (int row = 1; row <= 18; ++row) {
    for (int column = 1; column <= 18; ++column) {
      pane.at(row, column) = {"x", row - 3, column - 3};
    }
  }
  EXPECT_TRUE(
      compareScreens(parsed(screenFileOf(pane, "All looks.")), pane, {Comparison::exact}).none());
}

TEST(ColourNameTest, NamesReadBack) {
  // Starts at kAnyColour, so the names outside the palette are read back as well as the sixteen
  // within it.
  for (Colour colour = kAnyColour; colour < 16; ++colour) {
    EXPECT_EQ(colourNamed(colourName(colour)), colour) << colourName(colour);
  }
  EXPECT_EQ(colourNamed("pink"), std::nullopt);
}

}  // namespace
}  // namespace qm::e2e
