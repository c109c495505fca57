#include "console/RecordLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "ScreenText.h"
#include "ScriptedTerminal.h"
#include "console/Console.h"

namespace qm::test {
namespace {

struct RecordLineCase {
  std::int64_t number;
  int textRow;  // relative to the row the line starts on
  int textColumn;
  std::string shown{};  // the number as shown, when not its digits

  friend std::ostream& operator<<(std::ostream& out, const RecordLineCase& c) {
    return out << "record " << c.number;
  }
};

class RecordLineTest : public ::testing::TestWithParam<RecordLineCase> {};

// A record line is one row wherever the record fits beside its number: columns 7 to 70 up to four
// digits, else right behind the number's trailing blank. From fifteen digits on the record does
// not fit and the printing rules put it on the next row; from 10^16 the number takes the
// exponent form, and a short one (1D+16) leaves the record on the number's row again.
TEST_P(RecordLineTest, RecordTextFollowsItsNumber) {
  const RecordLineCase& c = GetParam();
  ScriptedTerminal terminal;
  Console console(terminal);
  console.locate(5, 1);
  std::string text = "ALICE UPLOAD PKZ204G.EXE";
  text.resize(63, ' ');
  text += '|';
  console.printRecordLine({c.number, text});

  const std::string number = c.shown.empty() ? " " + std::to_string(c.number) + " " : c.shown;
  EXPECT_EQ(rowText(console.screen(), 5, 1, static_cast<int>(number.size())), number);
  EXPECT_EQ(rowText(console.screen(), 5 + c.textRow, c.textColumn, 64), text);
  if (c.textRow == 0) {
    EXPECT_EQ(trimmedRow(console.screen(), 6), "");
  }
  EXPECT_EQ(console.screen().row(), 6 + c.textRow);
  EXPECT_EQ(console.screen().column(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, RecordLineTest,
    ::testing::Values(RecordLineCase{1, 0, 7}, RecordLineCase{9999, 0, 7},
                      RecordLineCase{10000, 0, 8}, RecordLineCase{123456, 0, 9},
                      RecordLineCase{16777217, 0, 11}, RecordLineCase{99999999999999, 0, 17},
                      RecordLineCase{100000000000000, 1, 1}, RecordLineCase{9999999999999999, 1, 1},
                      RecordLineCase{10000000000000000, 0, 8, " 1D+16 "},
                      RecordLineCase{std::int64_t{1} << 57, 1, 1, " 1.441151880758559D+17 "}));

}  // namespace
}  // namespace qm::test
