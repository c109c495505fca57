/*
 * Checks how parseInputLine turns one typed line into a string: blanks around unquoted text go,
 * quotes keep what they enclose, and a comma outside quotes or text after the closing quote
 * rejects the line.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/LineEditor.h"

namespace qm {
namespace {

struct ParseCase {
  const char* line;
  std::optional<std::string> value;  // nullopt: the line has to be typed again
};

TEST(ParseInputLine, TurnsTheTypedLineIntoItsString) {
  const ParseCase cases[] = {
      {"", ""},
      {"    ", ""},
      {" \t abc", "abc"},
      {"abc   ", "abc"},
      {"  a b  c  ", "a b  c"},
      {"ab\"c\"", "ab\"c\""},
      {"\"abc\"", "abc"},
      {"  \" a, b \"  ", " a, b "},
      {"\"\"", ""},
      {"\"open quote, to the end  ", "open quote, to the end  "},
      {"a,b", std::nullopt},
      {",", std::nullopt},
      {"abc ,  ", std::nullopt},
      {"\"a\" b", std::nullopt},
      {"\"a\",b", std::nullopt},
      {R"("a""b")", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    // The brackets make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE(std::string("line [") + c.line + "]");
    EXPECT_EQ(parseInputLine(c.line), c.value);
  }
}

}  // namespace
}  // namespace qm
