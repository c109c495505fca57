/*
 * Checks that withoutPadding removes complete numeric delays, including fractions and trailing `*`
 * or `/`, and keeps malformed or unterminated ones as text.
 */
#include "codec/TerminfoString.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TerminfoStringTest, PaddingIsTakenOut) {
  EXPECT_EQ(withoutPadding("\x1b[m\x0f$<2>"), "\x1b[m\x0f");
  EXPECT_EQ(withoutPadding("$<5*/>\x1b[H$<1.5>\x1b[J"), "\x1b[H\x1b[J");
  EXPECT_EQ(withoutPadding("a$<b>c"), "a$<b>c");  // no padding specification
  EXPECT_EQ(withoutPadding("x$<12"), "x$<12");
}

}  // namespace
}  // namespace qm
