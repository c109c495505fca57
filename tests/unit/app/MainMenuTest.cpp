#include <gtest/gtest.h>

#include "AppHarness.h"
#include "app/MainMenu.h"

namespace qm::test {
namespace {

// An attribute holds the foreground in its low four bits and the background above them: 0x4E is
// background 4, red, under foreground 14, yellow.
constexpr std::uint8_t kBlankBlue = 0x10;  // black on blue
constexpr std::uint8_t kRedOnBlack = 0x04;
constexpr std::uint8_t kYellowOnRed = 0x4E;
constexpr std::uint8_t kWhiteOnBlue = 0x1F;
constexpr std::uint8_t kYellowOnBlue = 0x1E;
constexpr std::uint8_t kFullBlock = 219;

// The title screen cell by cell, built from its description rather than from the code.
ScreenGrid expectedTitleScreen() {
  ScreenGrid grid;
  grid.clear(kBlankBlue);
  // A full block shows only its foreground, so this box looks black although its attribute is
  // black on blue.
  for (int row = 6; row <= 15; ++row)
    for (int column = 23; column <= 56; ++column)
      grid.setCell(row, column, {kFullBlock, kBlankBlue});
  // The red box is painted second, one row lower and two columns further right, so only row 6 and
  // columns 23 and 24 of the black one stay visible.
  for (int row = 7; row <= 16; ++row)
    for (int column = 25; column <= 58; ++column)
      grid.setCell(row, column, {kFullBlock, kRedOnBlack});
  for (int column = 1; column <= 80; ++column) {
    grid.setCell(1, column, {kFullBlock, kRedOnBlack});
    grid.setCell(25, column, {kFullBlock, kRedOnBlack});
  }
  // The words must come after the blocks, as they replace them. Blanks count too: each menu line
  // is 24 characters and turns columns 26 to 49 from solid red into yellow on red, blanks
  // included.
  auto text = [&grid](int row, int column, std::string_view words) {
    for (char c : words)
      grid.setCell(row, column++, {static_cast<std::uint8_t>(c), kYellowOnRed});
  };
  text(1, 7, MainMenu::kBanner);
  text(25, 20, "For use with RBBS 17.1A callers file");
  text(8, 26, "       Quarrymark       ");
  text(10, 26, "            Ver 1.0     ");
  text(12, 26, " 1. search callers file ");
  text(13, 26, " 2. browse callers file ");
  text(14, 26, " 3. quit                ");
  return grid;
}

void expectScreen(const ScreenGrid& expected, const Screen& actual) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell want = expected.cell(row, column);
      const Cell got = actual.cell(row, column);
      // The assertion leaves this function at the first differing cell, which gives one message
      // per screen; the calling test goes on.
      ASSERT_EQ(want, got) << "row " << row << " column " << column << ": want "
                           << int(want.character) << "/" << std::hex << int(want.attribute)
                           << " got " << std::dec << int(got.character) << "/" << std::hex
                           << int(got.attribute);
    }
  }
}

TEST(MainMenu, DrawsTheTitleScreenAndHidesTheCursor) {
  AppHarness app;
  app.terminal.look();
  app.terminal.type("3");
  EXPECT_EQ(app.run().exitStatus, 0);
  const Screen& title = app.terminal.waits().at(0);
  expectScreen(expectedTitleScreen(), title);
  EXPECT_FALSE(title.cursorVisible());
}

TEST(MainMenu, UnknownKeysBeepAndChangeNothing) {
  AppHarness app;
  const KeyValue keys[] = {extendedKey(scan::kF1),
                           extendedKey(scan::kUp),
                           extendedKey(scan::kLeft),
                           "x",
                           "0",
                           "4",
                           " ",
                           KeyValue(1, key::kEnter),
                           KeyValue(1, '\3'),
                           extendedKey(scan::kShiftF1),
                           extendedKey(scan::kAltUp),
                           extendedKey(scan::kOtherKey)};
  for (const KeyValue& key : keys) {
    app.terminal.type(key);
    app.terminal.look();
  }
  app.terminal.type("3");
  EXPECT_EQ(app.run().exitStatus, 0);
  const auto& waits = app.terminal.waits();
  ASSERT_EQ(waits.size(), std::size(keys));
  for (std::size_t i = 0; i < waits.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(waits[i].bellCount(), i + 1);
    expectScreen(expectedTitleScreen(), waits[i]);
  }
}

TEST(MainMenu, EachQuitKeyLeavesAWhiteOnBlueScreenAndStatusZero) {
  for (const KeyValue& quitKey :
       {KeyValue("3"), KeyValue("Q"), KeyValue("q"), KeyValue(1, '\x1b')}) {
    SCOPED_TRACE(quitKey);
    AppHarness app;
    app.terminal.type(quitKey);
    const ProgramOutcome outcome = app.run();
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardOutput, "");
    // No look was queued, so the final screen is taken from the console itself.
    const Screen& screen = app.console.screen();
    EXPECT_EQ(runAttribute(screen, 1, 1, 80), kWhiteOnBlue);
    EXPECT_EQ(runAttribute(screen, 25, 1, 80), kWhiteOnBlue);
    EXPECT_EQ(trimmedRow(screen, 1), "");
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_GE(app.terminal.presents(), 1);
  }
}

// The search text lives only as long as its search: a search begun afresh after one for record
// 2 stops at every record of the log for an empty line, record 3 first.
TEST(MainMenu, ReturningFromAModeRedrawsTheTitleAndForgetsTheSearchText) {
  AppHarness app;
  app.files.callers().bytes = callerLog(3);
  app.typeSearch("CALLER 00002");
  app.terminal.look();  // stopped at the match
  app.terminal.type("q");
  app.terminal.look();  // the title again
  // Enter straight after the menu choice gives an empty search text; if the old text were kept,
  // the search would stop at record 2 instead.
  app.terminal.type({"1", KeyValue(1, key::kEnter)});
  app.terminal.look();  // the first stop of the second search
  app.terminal.type("q");
  app.terminal.look();
  app.terminal.type("3");
  EXPECT_EQ(app.run().exitStatus, 0);
  const auto& waits = app.terminal.waits();
  // The screens are, in order, the match, the title, the first stop of the second search and the
  // title again.
  ASSERT_EQ(waits.size(), 4u);
  expectScreen(expectedTitleScreen(), waits[1]);
  EXPECT_EQ(rowText(waits[2], 1, 1, 4), " 3  ");
  // The 64 cells from column 7 hold the record's text, and yellow marks it as a match.
  EXPECT_EQ(runAttribute(waits[2], 1, 7, 64), kYellowOnBlue);
  expectScreen(expectedTitleScreen(), waits[3]);
  EXPECT_EQ(app.files.openHandles(), 0u);
}

}  // namespace
}  // namespace qm::test
