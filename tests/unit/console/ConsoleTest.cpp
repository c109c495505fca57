#include "console/Console.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ScreenText.h"
#include "ScriptedTerminal.h"
#include "console/Failure.h"

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::runAttribute;
using test::ScriptedTerminal;
using test::trimmedRow;

// The call must throw ProgramFailure with exactly this message. Returning normally reaches
// ADD_FAILURE, and an exception of another type leaves the helper and fails the test.
void expectIllegalFunctionCall(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no failure";
  } catch (const ProgramFailure& failure) {
    EXPECT_STREQ(failure.what(), "Illegal function call");
  }
}

class ConsoleTest : public testing::Test {
protected:
  // The terminal is declared ahead of the console because members are initialised in declaration
  // order and the console is built on it.
  ScriptedTerminal terminal;
  Console console{terminal};
};

// --- Colours --------------------------------------------------------------------------------

struct ColorCase {
  int foreground;
  int background;
  std::uint8_t attribute;
};

// GoogleTest prints the parameter of a failing case through this operator.
std::ostream& operator<<(std::ostream& out, const ColorCase& c) {
  return out << c.foreground << " on " << c.background;
}

class SetColor : public ConsoleTest, public testing::WithParamInterface<ColorCase> {};

// One letter is written on each side of the colour change. The first must keep the startup
// attribute, which shows that setColor leaves cells already written alone.
TEST_P(SetColor, SetsTheAttributeOfWhatIsWrittenNextWithoutRepainting) {
  const ColorCase& c = GetParam();
  console.print("a");
  console.setColor(c.foreground, c.background);
  EXPECT_EQ(console.screen().attribute(), c.attribute);
  console.print("b");
  EXPECT_EQ(console.screen().cell(1, 1).attribute, attribute::kStartup);
  EXPECT_EQ(console.screen().cell(1, 2).attribute, c.attribute);
}

// The attribute is background times 16 plus foreground, with 0x80 added for blinking. For 20 on 9,
// the foreground is 4 blinking and the background is taken as 1, so 0x80 + 0x10 + 0x04 gives 0x94.
INSTANTIATE_TEST_SUITE_P(Colors, SetColor,
                         testing::Values(ColorCase{7, 0, 0x07}, ColorCase{0, 0, 0x00},
                                         ColorCase{15, 1, 0x1F}, ColorCase{14, 1, 0x1E},
                                         ColorCase{15, 7, 0x7F},
                                         // 16-31: the same colours blinking.
                                         ColorCase{16, 0, 0x80}, ColorCase{31, 7, 0xFF},
                                         // Backgrounds 8-15 are taken as 0-7.
                                         ColorCase{4, 8, 0x04}, ColorCase{15, 15, 0x7F},
                                         ColorCase{20, 9, 0x94}));

// Text is put on the first and the last row so that a clear that stopped short of row 25 would be
// noticed. Blank text alone would not show the colour, hence the separate check for 15 on 1, 0x1F.
TEST_F(ConsoleTest, ClearScreenBlanksEveryCellInTheCurrentColour) {
  console.print("text");
  console.locate(25, 5);
  console.print("more");
  console.setColor(15, 1);
  console.clearScreen();
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(trimmedRow(console.screen(), row), "") << row;
    EXPECT_EQ(runAttribute(console.screen(), row, 1, kScreenColumns), 0x1F) << row;
  }
  EXPECT_EQ(console.screen().row(), 1);
  EXPECT_EQ(console.screen().column(), 1);
}

// --- Refused arguments ----------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::function<void(Console&)> call;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
  return out << c.name;
}

class Refusal : public ConsoleTest, public testing::WithParamInterface<RefusalCase> {};

// Colour and cursor are first moved to 14 on 1 and to row 3, column 4, so that a refused call that
// had already stored one of its arguments, or reset something, would show up.
TEST_P(Refusal, FailsWithIllegalFunctionCallAndChangesNothing) {
  console.setColor(14, 1);
  console.locate(3, 4);
  expectIllegalFunctionCall([&] { GetParam().call(console); });
  EXPECT_EQ(console.screen().attribute(), 0x1E);
  EXPECT_EQ(console.screen().row(), 3);
  EXPECT_EQ(console.screen().column(), 4);
  EXPECT_EQ(trimmedRow(console.screen(), 3), "");
}

// The values lie just outside the accepted ranges: foreground 0-31, background 0-15, row 1-25,
// column 1-80, character code 0-255, and a count of at least 0. Where a call takes two arguments
// the other one is valid, so the refusal can only come from the one named.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(RefusalCase{"ForegroundAbove31", [](Console& c) { c.setColor(32, 0); }},
                    RefusalCase{"BackgroundAbove15", [](Console& c) { c.setColor(7, 16); }},
                    RefusalCase{"NegativeForeground", [](Console& c) { c.setColor(-1, 0); }},
                    RefusalCase{"NegativeBackground", [](Console& c) { c.setColor(7, -1); }},
                    RefusalCase{"Row0", [](Console& c) { c.locate(0, 1); }},
                    RefusalCase{"Row26", [](Console& c) { c.locate(26, 1); }},
                    RefusalCase{"Column0", [](Console& c) { c.locate(1, 0); }},
                    RefusalCase{"Column81", [](Console& c) { c.locate(1, 81); }},
                    RefusalCase{"TabColumn0", [](Console& c) { c.tab(0); }},
                    RefusalCase{"TabColumn81", [](Console& c) { c.tab(81); }},
                    RefusalCase{"CodeBelow0", [](Console&) { Console::repeatChar(3, -1); }},
                    RefusalCase{"CodeAbove255", [](Console&) { Console::repeatChar(3, 256); }},
                    RefusalCase{"NegativeCount", [](Console&) { Console::repeatChar(-1, 65); }},
                    RefusalCase{"ChrAbove255", [](Console&) { Console::chr(256); }},
                    RefusalCase{"ChrBelow0", [](Console&) { Console::chr(-1); }}),
    test::CaseName());

TEST_F(ConsoleTest, LocateReachesEveryCornerAndDropsAPendingWrap) {
  console.locate(25, 80);
  EXPECT_EQ(console.screen().row(), 25);
  EXPECT_EQ(console.screen().column(), 80);
  // Eighty characters fill row 3 and leave the wrap to row 4 pending. If locate kept it pending,
  // the "y" would land on row 4 instead of replacing the last "x".
  console.locate(3, 1);
  console.print(std::string(80, 'x'));
  ASSERT_TRUE(console.screen().wrapPending());
  console.locate(3, 80);
  console.print("y");
  EXPECT_EQ(console.screen().cell(3, 80).character, 'y');
  EXPECT_EQ(trimmedRow(console.screen(), 4), "");
}

// Codes are single bytes, 219 being 0xDB. A count of 0 is valid and gives an empty string. Code 0
// gives a string of length one, which has to be built with an explicit length since a literal
// would end at the null.
TEST(ConsoleStrings, RepeatCharAndChrMakeByteStrings) {
  EXPECT_EQ(Console::repeatChar(80, 219), std::string(80, '\xdb'));
  EXPECT_EQ(Console::repeatChar(0, 219), "");
  EXPECT_EQ(Console::chr(0), std::string(1, '\0'));
  EXPECT_EQ(Console::chr(255), "\xff");
}

// --- Keys and the bell ----------------------------------------------------------------------

TEST_F(ConsoleTest, BeepReachesTheTerminalWithTheNextPresentAndChangesNoCell) {
  console.print("ab");
  // A beep call and a printed "\a" each ring once, which makes the two bells expected below.
  // Neither may take a cell, so the cursor stays at column 3 behind "ab".
  console.beep();
  console.print("\a");
  EXPECT_EQ(trimmedRow(console.screen(), 1), "ab");
  EXPECT_EQ(console.screen().column(), 3);
  // The look makes the console really wait before the key arrives. With the key alone, waitKey
  // would return it as typed ahead and present nothing.
  terminal.look();
  terminal.typeText("k");
  EXPECT_EQ(console.waitKey(), "k");
  ASSERT_EQ(terminal.waits().size(), 1u);
  EXPECT_EQ(terminal.waits()[0].bellCount(), 2u);
}

TEST_F(ConsoleTest, WaitKeyPresentsTheScreenBeforeItWaits) {
  console.print("hello");
  terminal.look();
  terminal.typeText("k");
  EXPECT_EQ(console.waitKey(), "k");
  // The one frame comes from waitKey; the scripted clock has not moved, so the print did not make
  // one due.
  EXPECT_EQ(terminal.presents(), 1);
  ASSERT_EQ(terminal.waits().size(), 1u);
  EXPECT_EQ(trimmedRow(terminal.waits()[0], 1), "hello");
}

TEST_F(ConsoleTest, WaitKeyReturnsTypedAheadKeysWithoutPresenting) {
  // The second key is an extended one, a null byte followed by "H". It needs the explicit length
  // and must come back whole, as one key of two bytes.
  terminal.type({"a", std::string("\0H", 2)});
  console.print("hello");
  EXPECT_EQ(console.waitKey(), "a");
  EXPECT_EQ(console.waitKey(), std::string("\0H", 2));
  EXPECT_EQ(terminal.presents(), 0);
  EXPECT_TRUE(terminal.waits().empty());
}

TEST_F(ConsoleTest, PollKeyNeverWaits) {
  // An empty string stands for no key, both before anything is typed and after the queue has been
  // emptied.
  EXPECT_EQ(console.pollKey(), "");
  terminal.typeText("q");
  EXPECT_EQ(console.pollKey(), "q");
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_TRUE(terminal.waits().empty());
}

TEST_F(ConsoleTest, PausePresentsFirst) {
  console.print("x");
  console.pause(500ms);
  EXPECT_EQ(terminal.presents(), 1);
}

// --- Frame pacing (the pace itself: FramePacingTest) ----------------------------------------

// A real clock is far from its epoch when the program starts: output made then waits for the
// frame interval like any other, so that keys typed ahead can end the program before anything
// but its last screen is drawn.
TEST(ConsoleStart, TheFirstFrameIsDueAFrameIntervalAfterTheStart) {
  ScriptedTerminal terminal;
  // The clock moves before the console is built, so the console starts at 24 h. Pacing counted
  // from the clock's epoch would find a frame overdue at clearScreen. Counted from the start, 32
  // ms is still too early and 33 ms is due.
  terminal.advance(24h);
  Console console(terminal);
  console.clearScreen();
  terminal.advance(32ms);
  console.print("x");
  EXPECT_EQ(terminal.presents(), 0);
  terminal.advance(1ms);
  console.print("y");
  EXPECT_EQ(terminal.presents(), 1);
}

TEST_F(ConsoleTest, PrintingOneLineEveryFrameInterval) {
  constexpr int kLines = 300;
  for (int line = 0; line < kLines; ++line) {
    terminal.advance(33ms);
    console.printLine("record");
  }
  // At 33 ms a line, each line can bring one frame at most. The lower bound, 270 of 300, leaves
  // room for a few outputs at which no frame is drawn.
  EXPECT_GE(terminal.presents(), kLines * 9 / 10);
  EXPECT_LE(terminal.presents(), kLines);
}

// --- Listing records --------------------------------------------------------------------------

// A terminal whose clock moves on 10 ms at every reading, and which keeps every frame presented.
class FrameKeepingTerminal : public ScriptedTerminal {
public:
  // Time passes only by being read here, so a 33 ms frame interval is over after about four
  // readings and frames fall due in the middle of the listing.
  Clock::time_point now() override {
    advance(10ms);
    return ScriptedTerminal::now();
  }
  // Keeps a copy, because the console goes on changing the screen it passes.
  void present(const Screen& screen) override {
    frames.push_back(screen);
    ScriptedTerminal::present(screen);
  }
  std::vector<Screen> frames;
};

// The listing holds back lines that may scroll away unseen; any frame presented while it lists
// must still show every line listed so far.
TEST(ConsoleListing, EveryFrameShowsEveryLineListedSoFar) {
  FrameKeepingTerminal terminal;
  Console console(terminal);
  console.clearScreen();
  Screen printed = console.screen();
  std::string log;
  for (int record = 1; record <= 1200; ++record) {
    std::string text = "CALLER " + std::to_string(record) + " UPLOAD FILE.ZIP";
    text.resize(kRecordLength, ' ');
    log += text;
  }
  constexpr std::size_t kRunLength = 30;
  std::size_t end = log.size() / kRecordLength;
  std::size_t framesChecked = 0;
  console.listRecords([&]() -> std::optional<RecordRun> {
    for (; framesChecked < terminal.frames.size(); ++framesChecked)
      EXPECT_EQ(test::screenDifference(printed, terminal.frames[framesChecked]), "");
    if (end == 0) return std::nullopt;
    end -= kRunLength;
    const RecordRun run{log.data() + end * kRecordLength, kRunLength,
                        static_cast<std::int64_t>(end) + 1};
    for (std::size_t index = kRunLength; index > 0; --index)
      printRecordLine(printed, run.line(index - 1));
    return run;
  });
  EXPECT_GE(framesChecked, 5u);
  EXPECT_EQ(test::screenDifference(printed, console.screen()), "");
}

}  // namespace
}  // namespace qm
