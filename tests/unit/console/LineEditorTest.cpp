#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScreenText.h"
#include "ScriptedTerminal.h"
#include "console/Console.h"
#include "console/Failure.h"
#include "console/KeyValue.h"
#include "console/Printer.h"
#include "console/Screen.h"

namespace qm {
namespace {

using test::rowText;
using test::runAttribute;
using test::ScriptedTerminal;
using test::ScriptExhausted;
using test::trimmedRow;

const KeyValue kLeft = extendedKey(scan::kLeft);
const KeyValue kRight = extendedKey(scan::kRight);
const KeyValue kHome = extendedKey(scan::kHome);
const KeyValue kEnd = extendedKey(scan::kEnd);
const KeyValue kInsert = extendedKey(scan::kInsert);
const KeyValue kDelete = extendedKey(scan::kDelete);
const KeyValue kCtrlLeft = extendedKey(scan::kCtrlLeft);
const KeyValue kCtrlRight = extendedKey(scan::kCtrlRight);
const KeyValue kCtrlEnd = extendedKey(scan::kCtrlEnd);
// These are single bytes, so a script passes them on as typed text, unlike the extended keys
// above.
const KeyValue kBackspace(1, key::kBackspace);
const KeyValue kTab(1, key::kTab);
const KeyValue kEscape(1, key::kEscape);
const KeyValue kEnter(1, key::kEnter);
const KeyValue kCtrlC(1, key::kCtrlC);

// In a script: no key, but a look at the screen as the editor waits there.
const std::string kLook = "<look>";

// The line editor of the console on a scripted keyboard. A part of a script that is an extended
// key value is one key; kLook is a look at the screen; any other part is typed byte by byte.
struct EditorRun {
  ScriptedTerminal terminal;
  Console console{terminal};

  // Gives write access, so that a test can set the cursor, the colour or existing text before the
  // editor starts.
  Screen& screen() { return console.screen(); }
  // The screen at each look, oldest first; after edit(), the screen it returned last.
  const std::vector<Screen>& looks() const { return terminal.waits(); }

  // The script must make readLine finish, by Enter or Ctrl-C. Otherwise ScriptExhausted reaches
  // the test.
  std::string read(const std::vector<std::string>& parts) {
    type(parts);
    return console.readLine();
  }

  // Runs a script without Enter and returns the screen as the editor waits behind it.
  const Screen& edit(const std::vector<std::string>& parts) {
    type(parts);
    // Running out of keys is the expected end here. The screen returned belongs to the terminal,
    // so the EditorRun has to outlive the reference.
    EXPECT_THROW(console.readLine(), ScriptExhausted);
    return terminal.lastWait();
  }

private:
  void type(const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
      // Must be tested first, or the marker would be typed as six characters.
      if (part == kLook) {
        terminal.look();
      } else if (isExtended(part)) {
        // An extended key is queued whole; typed byte by byte, it would arrive as two keys.
        terminal.type(part);
      } else {
        terminal.typeText(part);
      }
    }
  }
};

void expectCursorAt(const Screen& screen, int row, int column) {
  EXPECT_EQ(screen.row(), row);
  EXPECT_EQ(screen.column(), column);
}

TEST(LineEditor, PromptsAtTheCursorAndEchoesTypingBehindIt) {
  EditorRun run;
  run.screen().setAttribute(0x1E);
  run.screen().moveTo(5, 10);

  // The first look shows the bare prompt and the second the typed text, each before the next key
  // is taken.
  EXPECT_EQ(run.read({kLook, "ab", kLook, kEnter}), "ab");

  const Screen& first = run.looks().at(0);
  EXPECT_EQ(rowText(first, 5, 10, 3), "?  ");
  // The prompt covers columns 10 and 11, so typing starts at 12 and two letters later the cursor
  // is at 14.
  expectCursorAt(first, 5, 12);
  EXPECT_TRUE(first.cursorVisible());
  EXPECT_EQ(first.cursorShape(), CursorShape::underline);

  const Screen& beforeEnter = run.looks().at(1);
  EXPECT_EQ(rowText(beforeEnter, 5, 10, 4), "? ab");
  EXPECT_EQ(runAttribute(beforeEnter, 5, 10, 4), 0x1E);
  expectCursorAt(beforeEnter, 5, 14);

  // Enter moves to the start of the next row and hides the cursor that was visible while editing.
  expectCursorAt(run.screen(), 6, 1);
  EXPECT_FALSE(run.screen().cursorVisible());
}

TEST(LineEditor, HidesTheCursorWhenTheKeyboardFails) {
  EditorRun run;
  // The script ends without Enter, so readLine is left by an exception. The cursor must be hidden
  // on that way out too.
  run.edit({"a"});
  EXPECT_FALSE(run.screen().cursorVisible());
}

struct EditCase {
  const char* name;
  std::vector<std::string> keys;
  const char* line;
};

// The "X" typed after the keys under test marks where they left the cursor. Editing starts in
// overwrite mode, so in "abc" two Lefts put the cursor on "b" and "X" replaces it, giving "aXc";
// in insert mode it would push the rest along. Tab fills with spaces up to the next multiple of 8,
// counted from the start of the line and not from the prompt: from position 3 it adds five.
TEST(LineEditor, EditingKeys) {
  const EditCase cases[] = {
      {"Left moves back one", {"abc", kLeft, kLeft, "X"}, "aXc"},
      {"Left stops at the start", {"ab", kHome, kLeft, "X"}, "Xb"},
      {"Right moves on one", {"abc", kHome, kRight, "X"}, "aXc"},
      {"Right at the end appends a space", {"ab", kRight, "X"}, "ab X"},
      {"Home and End", {"abc", kHome, "X", kEnd, "Y"}, "XbcY"},
      {"Backspace deletes left", {"abcd", kLeft, kLeft, kBackspace, "X"}, "aXd"},
      {"Backspace at the first position", {"abc", kHome, kBackspace, "X"}, "Xc"},
      {"Delete deletes under the cursor", {"abcd", kLeft, kLeft, kDelete, "X"}, "abX"},
      {"Delete at the end", {"ab", kDelete, "X"}, "abX"},
      {"Ctrl-End deletes to the end", {"abcdef", kHome, kRight, kRight, kCtrlEnd, "X"}, "abX"},
      {"Esc erases and editing goes on", {"abc", kEscape, "xy"}, "xy"},
      {"Insert inserts", {"abc", kHome, kInsert, "XY"}, "XYabc"},
      {"Insert toggles back", {"abc", kHome, kInsert, kInsert, "X"}, "Xbc"},
      {"Backspace keeps insert mode", {"abcd", kLeft, kLeft, kInsert, kBackspace, "X"}, "aXcd"},
      {"Delete keeps insert mode", {"abcd", kHome, kInsert, kDelete, "X"}, "Xbcd"},
      {"Tab keeps insert mode", {"xabc", kHome, kInsert, "y", kTab, "Z"}, "y       Zxabc"},
      {"Left ends insert mode", {"abc", kInsert, kLeft, "X"}, "abX"},
      {"Home ends insert mode", {"abc", kInsert, kHome, "X"}, "Xbc"},
      {"Esc ends insert mode", {kInsert, kEscape, "ab", kHome, "X"}, "Xb"},
      {"Ctrl-Left to the word before", {"one two3 four", kCtrlLeft, "X"}, "one two3 Xour"},
      {"Ctrl-Left twice", {"one two3 four", kCtrlLeft, kCtrlLeft, "X"}, "one Xwo3 four"},
      {"Ctrl-Left inside a word", {"one two", kLeft, kCtrlLeft, "X"}, "one Xwo"},
      {"Ctrl-Left over punctuation", {"ab.-cd", kCtrlLeft, kCtrlLeft, "X"}, "Xb.-cd"},
      {"Ctrl-Left with no word before", {"  ab", kHome, kRight, kCtrlLeft, "X"}, "X ab"},
      {"Ctrl-Right to the next word", {"one two", kHome, kCtrlRight, "X"}, "one Xwo"},
      {"Ctrl-Right over punctuation", {"ab.-cd", kHome, kCtrlRight, "X"}, "ab.-Xd"},
      {"Ctrl-Right from the last word",
       {"one two", kHome, kCtrlRight, kCtrlRight, "X"},
       "one twoX"},
      {"Tab to the next multiple of 8", {"abc", kTab, "X"}, "abc     X"},
      {"Tab from a multiple of 8", {"abcdefgh", kTab, "X"}, "abcdefgh        X"},
      {"Tab overwrites in overwrite mode", {"abcdefghij", kHome, "X", kTab, "Y"}, "X       Yj"},
      {"Control characters are taken",
       {"a\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\xdb"},
       "a\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a\xdb"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    std::vector<std::string> keys = c.keys;
    // Each case runs twice. This run stops before Enter to see the line on the screen, and a fresh
    // editor below gets the same keys with Enter to see what is returned. No expected line begins
    // or ends with a space, since readLine would strip it.
    const Screen& beforeEnter = run.edit(keys);
    EXPECT_EQ(trimmedRow(beforeEnter, 1), std::string("? ") + c.line);
    keys.push_back(kEnter);
    EXPECT_EQ(EditorRun().read(keys), c.line);
    // None of the editing keys may ring the bell, not even those with nothing to delete or no room
    // to move.
    EXPECT_EQ(run.screen().bellCount(), 0u);
  }
}

TEST(LineEditor, CursorShapeFollowsTheMode) {
  // The cursor is a block in insert mode and an underline in overwrite mode. These keys switch
  // back to overwriting.
  const std::vector<std::string> endingInsert = {kLeft,     kRight,     kHome,    kEnd,
                                                 kCtrlLeft, kCtrlRight, kCtrlEnd, kEscape};
  // Deleting, Tab and typing keep insert mode, and so do a key that beeps and a key that is
  // ignored.
  const std::vector<std::string> keepingInsert = {
      kBackspace, kDelete, kTab, "x", extendedKey(scan::kUp), extendedKey(scan::kF1)};
  for (const std::string& key : endingInsert) {
    SCOPED_TRACE(testing::PrintToString(key));
    EditorRun run;
    // Two Lefts place the cursor in the middle of "abcd", where each key has something to act on.
    // The look before the key proves that insert mode was on, so the underline afterwards is the
    // key's doing.
    EXPECT_EQ(run.edit({"abcd", kLeft, kLeft, kInsert, kLook, key}).cursorShape(),
              CursorShape::underline);
    EXPECT_EQ(run.looks().at(0).cursorShape(), CursorShape::block);
  }
  for (const std::string& key : keepingInsert) {
    SCOPED_TRACE(testing::PrintToString(key));
    EditorRun run;
    EXPECT_EQ(run.edit({"abcd", kLeft, kLeft, kInsert, key}).cursorShape(), CursorShape::block);
  }
}

struct InertKeyCase {
  KeyValue key;
  // How often the key rings the bell: once if it is refused aloud, not at all if it is ignored.
  std::uint64_t bells;
};

TEST(LineEditor, KeysThatBeepOrAreIgnoredLeaveTheLine) {
  const InertKeyCase cases[] = {
      {extendedKey(scan::kUp), 1},
      {extendedKey(scan::kDown), 1},
      {extendedKey(scan::kPageUp), 1},
      {extendedKey(scan::kPageDown), 1},
      {extendedKey(altLetterScanCode('a')), 1},
      {extendedKey(altLetterScanCode('Z')), 1},
      {"\x07", 1},  // Ctrl-G
      {"\x0c", 1},  // Ctrl-L
      {extendedKey(scan::kF1), 0},
      {extendedKey(scan::kF10), 0},
      {extendedKey(scan::kF11), 0},
      {extendedKey(scan::kF12), 0},
      {"\n", 0},  // Ctrl-Enter
      {"\x02", 0},
      {"\x1c", 0},
      {extendedKey(scan::kCtrlHome), 0},
      {extendedKey(scan::kShiftTab), 0},
      // Keys with modifiers that have codes of their own, and Alt with any other key
      {extendedKey(scan::kAltUp), 0},
      {extendedKey(scan::kAltPageDown), 0},
      {extendedKey(scan::kShiftF1), 0},
      {extendedKey(scan::kCtrlDelete), 0},
      {extendedKey(scan::kOtherKey), 0},
  };
  for (const InertKeyCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    EditorRun run;
    EXPECT_EQ(run.read({"ab", kLeft, kInsert, c.key, "c", kEnter}), "acb");
    EXPECT_EQ(run.screen().bellCount(), c.bells);
  }
}

TEST(LineEditor, RefusesToGrowPast255Characters) {
  const std::string full(255, 'a');
  EditorRun run;
  // The full line refuses three keys with a bell each: "b" at the end, Right, which would append a
  // space there, and the inserted "c". Home then returns to overwrite mode, so "d" is accepted
  // because replacing a character does not lengthen the line.
  EXPECT_EQ(run.read({full, "b", kRight, kHome, kInsert, "c", kLook, kHome, "d", kEnter}),
            "d" + full.substr(1));
  const Screen& atLimit = run.looks().at(0);
  EXPECT_EQ(atLimit.bellCount(), 3u);
  EXPECT_EQ(trimmedRow(atLimit, 4), std::string(17, 'a'));  // 2 + 255 cells: 80 + 80 + 80 + 17
  EXPECT_EQ(run.screen().bellCount(), 3u);

  EditorRun tabbing;
  // From position 250 a Tab would go to 256, six spaces on. It fills up to the limit and rings
  // once, instead of being refused as a whole.
  const Screen& tabbed = tabbing.edit({std::string(250, 'a'), kTab});
  EXPECT_EQ(tabbed.bellCount(), 1u);
  expectCursorAt(tabbed, 4, 18);  // five spaces taken, the sixth refused
}

TEST(LineEditor, WrapsOntoTheNextRowAndBlanksFreedCells) {
  EditorRun run;
  // Fills row 4 with "z" in the startup colour, so that cells the editor has not used can be told
  // from those it has written or blanked.
  run.screen().moveTo(4, 1);
  printText(run.screen(), std::string(80, 'z'));
  run.screen().setAttribute(0x1F);
  // The text begins in column 72, which leaves nine cells on this row. Of the twenty letters
  // typed, "a" to "i" fit here and the other eleven continue on row 4.
  run.screen().moveTo(3, 70);

  const Screen& shortened = run.edit({"abcdefghijklmnopqrst",
                                      kLook,
                                      kHome,
                                      kLook,
                                      kRight,
                                      kRight,
                                      kRight,
                                      kRight,
                                      kRight,
                                      kRight,
                                      kRight,
                                      kRight,
                                      kLook,
                                      kRight,
                                      kLook,
                                      kLeft,
                                      kLook,
                                      kEnd,
                                      kBackspace,
                                      kBackspace,
                                      kBackspace,
                                      kBackspace,
                                      kBackspace});
  const Screen& typed = run.looks().at(0);
  EXPECT_EQ(rowText(typed, 3, 70), "? abcdefghi");
  EXPECT_EQ(rowText(typed, 4, 1, 12), "jklmnopqrstz");
  expectCursorAt(typed, 4, 12);
  // Home goes back to column 72. Eight Rights reach column 80, the ninth crosses to row 4, and
  // Left crosses back, so the cursor steps over the row boundary like any other cell.
  expectCursorAt(run.looks().at(1), 3, 72);
  expectCursorAt(run.looks().at(2), 3, 80);
  expectCursorAt(run.looks().at(3), 4, 1);
  expectCursorAt(run.looks().at(4), 3, 80);

  // Five Backspaces delete "p" to "t" and free columns 7 to 11. Those are blanked in the editor's
  // colour, while column 12, never part of the line, keeps its "z" and its old attribute.
  EXPECT_EQ(rowText(shortened, 4, 1, 12), "jklmno     z");
  EXPECT_EQ(runAttribute(shortened, 4, 7, 5), 0x1F);
  EXPECT_EQ(shortened.cell(4, 12).attribute, 0x07);
  expectCursorAt(shortened, 4, 7);
}

TEST(LineEditor, ScrollsTheWindowAtRow24) {
  EditorRun run;
  printTextLine(run.screen(), "first");
  printText(run.screen(), "second");
  run.screen().moveTo(25, 1);
  printText(run.screen(), "status");
  run.screen().moveTo(24, 1);

  // The prompt and 78 characters fill row 24, so the remaining seven need another row and scroll
  // rows 1 to 24 up by one. Row 25 stays where it is.
  EXPECT_EQ(run.read({std::string(85, 'x'), kLook, kHome, kLook, kEnter}), std::string(85, 'x'));
  const Screen& typed = run.looks().at(0);
  EXPECT_EQ(trimmedRow(typed, 1), "second");
  EXPECT_EQ(trimmedRow(typed, 23), "? " + std::string(78, 'x'));
  EXPECT_EQ(trimmedRow(typed, 24), std::string(7, 'x'));
  EXPECT_EQ(trimmedRow(typed, 25), "status");
  expectCursorAt(typed, 24, 8);
  // The start of the line has moved to row 23 with the scroll. An editor that kept the old row
  // would send Home to the wrong place.
  expectCursorAt(run.looks().at(1), 23, 3);

  // Enter on row 24 scrolls once more, leaving an empty row for the cursor.
  EXPECT_EQ(trimmedRow(run.screen(), 22), "? " + std::string(78, 'x'));
  EXPECT_EQ(trimmedRow(run.screen(), 24), "");
  expectCursorAt(run.screen(), 24, 1);
}

TEST(LineEditor, ALineStartedOnRow25WrapsIntoTheWindow) {
  EditorRun run;
  run.screen().moveTo(24, 1);
  printText(run.screen(), "last window row");
  run.screen().moveTo(25, 1);

  // Row 25 does not scroll, so the line's first part stays there and its continuation appears
  // above it, on row 24, after the window has moved up by one. Home still finds the start on row
  // 25.
  run.edit({std::string(85, 'x'), kLook, kHome});
  EXPECT_EQ(trimmedRow(run.looks().at(0), 25), "? " + std::string(78, 'x'));
  EXPECT_EQ(trimmedRow(run.looks().at(0), 24), std::string(7, 'x'));
  EXPECT_EQ(trimmedRow(run.looks().at(0), 23), "last window row");
  expectCursorAt(run.terminal.lastWait(), 25, 3);
}

TEST(LineEditor, ALineEndingInColumn80TakesOneNewLine) {
  EditorRun run;
  run.screen().moveTo(24, 1);
  run.read({std::string(78, 'x'), kLook, kEnter});
  const Screen& typed = run.looks().at(0);
  expectCursorAt(typed, 24, 1);  // the cursor waits at the start of the next row
  EXPECT_EQ(trimmedRow(typed, 23), "? " + std::string(78, 'x'));

  // The wrap has already moved to a new row, so Enter adds none. A second new line would have
  // scrolled the text up to row 22.
  EXPECT_EQ(trimmedRow(run.screen(), 23), "? " + std::string(78, 'x'));
  expectCursorAt(run.screen(), 24, 1);
}

TEST(LineEditor, PromptFillingItsRowStartsTheLineOnTheNext) {
  EditorRun run;
  // The prompt takes columns 79 and 80, so the first character belongs at the start of row 11.
  run.screen().moveTo(10, 79);
  EXPECT_EQ(run.read({kLook, "ab", kEnter}), "ab");
  expectCursorAt(run.looks().at(0), 11, 1);
  EXPECT_EQ(rowText(run.screen(), 10, 79), "? ");
  EXPECT_EQ(trimmedRow(run.screen(), 11), "ab");
  expectCursorAt(run.screen(), 12, 1);
}

TEST(LineEditor, EnterTakesTheWholeLineWhereverTheCursorIs) {
  EditorRun run;
  // Enter returns the text on both sides of the cursor, with the spaces around it removed and
  // those inside kept. An empty line is a valid answer too.
  EXPECT_EQ(run.read({"  hello world  ", kHome, kRight, kEnter}), "hello world");
  expectCursorAt(run.screen(), 2, 1);
  EXPECT_EQ(EditorRun().read({kEnter}), "");
}

TEST(LineEditor, AsksAgainAfterAnUnquotedCommaOrTextBehindTheQuote) {
  EditorRun run;
  // An unquoted comma and text behind a closing quote are both refused. The third answer passes
  // because its comma is inside the quotes, which are not part of the result.
  EXPECT_EQ(run.read({"a,b", kEnter, kLook, "\"x\" y", kEnter, "\"c, d\"", kEnter}), "c, d");
  EXPECT_EQ(trimmedRow(run.screen(), 1), "? a,b");
  // Enter moves to row 2, which stays blank. The message follows on row 3 and the new prompt on
  // row 4, and the next refusal repeats the pattern.
  EXPECT_EQ(trimmedRow(run.screen(), 2), "");
  EXPECT_EQ(trimmedRow(run.screen(), 3), "Redo from start");
  EXPECT_EQ(trimmedRow(run.screen(), 4), "? \"x\" y");
  EXPECT_EQ(trimmedRow(run.screen(), 5), "");
  EXPECT_EQ(trimmedRow(run.screen(), 6), "Redo from start");
  EXPECT_EQ(trimmedRow(run.screen(), 7), "? \"c, d\"");
  expectCursorAt(run.screen(), 8, 1);
  expectCursorAt(run.looks().at(0), 4, 3);  // the second prompt starts with an empty line
}

TEST(LineEditor, CtrlCWritesBreakBehindTheTextAndThrows) {
  EditorRun run;
  // Home comes first to show that the mark goes behind the last character and not at the cursor.
  // "? abc" and "*Break*" take 12 cells, which leaves the cursor in column 13.
  EXPECT_THROW(run.read({"abc", kHome, kCtrlC}), BreakRequested);
  EXPECT_EQ(trimmedRow(run.screen(), 1), "? abc*Break*");
  expectCursorAt(run.screen(), 1, 13);
  EXPECT_FALSE(run.screen().cursorVisible());

  EditorRun fullRow;
  // With the row filled to column 80, the mark has to go to the next row.
  EXPECT_THROW(fullRow.read({std::string(78, 'x'), kCtrlC}), BreakRequested);
  EXPECT_EQ(trimmedRow(fullRow.screen(), 2), "*Break*");
}

}  // namespace
}  // namespace qm
