#include "console/NumberForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace qm {
namespace {

struct NumberCase {
  double value;
  const char* text;
};

// Lets a failing case print as its value and expected text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const NumberCase& c) {
  return out << c.value << " -> \"" << c.text << "\"";
}

class NumberForm : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberForm, FormatsTheValue) {
  EXPECT_EQ(formatNumber(GetParam().value), GetParam().text);
}

// Plain digits go up to sixteen: 1e15 has sixteen and stays plain, 1e16 would need seventeen and
// turns into the D form. Negative zero shows no minus.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbers, NumberForm,
    testing::Values(NumberCase{0, " 0 "}, NumberCase{-0.0, " 0 "}, NumberCase{1234, " 1234 "},
                    NumberCase{-5, "-5 "}, NumberCase{1e15, " 1000000000000000 "},
                    NumberCase{-9999999999999998.0, "-9999999999999998 "},
                    // 9999999999999999 is not a double: it reads as 1e16.
                    NumberCase{9999999999999999.0, " 1D+16 "}, NumberCase{1e16, " 1D+16 "},
                    NumberCase{1e20, " 1D+20 "}, NumberCase{1.5e20, " 1.5D+20 "},
                    NumberCase{12345678901234567890.0, " 1.234567890123457D+19 "},
                    NumberCase{1e300, " 1D+300 "},
                    NumberCase{std::numeric_limits<double>::max(), " 1.797693134862316D+308 "}));

// No zero stands before the point, and digits are rounded to sixteen: 0.1 + 0.2 is slightly above
// .3 but prints as .3. 1e-16 still fits in sixteen places, while 1e-17 does not.
INSTANTIATE_TEST_SUITE_P(
    Fractions, NumberForm,
    testing::Values(NumberCase{0.5, " .5 "}, NumberCase{-0.25, "-.25 "}, NumberCase{2.5, " 2.5 "},
                    NumberCase{0.1 + 0.2, " .3 "}, NumberCase{1.0 / 3, " .3333333333333333 "},
                    NumberCase{-2.0 / 3, "-.6666666666666666 "},
                    NumberCase{123456789012345.67, " 123456789012345.7 "},
                    NumberCase{1234567.125, " 1234567.125 "}, NumberCase{1e-5, " .00001 "},
                    NumberCase{1e-16, " .0000000000000001 "},
                    // Sixteen significant digits after a zero need 17 places: exponent form.
                    NumberCase{0.012345678901234567, " 1.234567890123457D-02 "},
                    NumberCase{0.12345678901234567, " .1234567890123457 "},
                    NumberCase{1e-17, " 1D-17 "}, NumberCase{1.5e-17, " 1.5D-17 "},
                    NumberCase{-1.25e-20, "-1.25D-20 "}, NumberCase{-1e-300, "-1D-300 "},
                    NumberCase{std::numeric_limits<double>::denorm_min(),
                               " 4.940656458412465D-324 "}));

// These never come from the program; they only must not crash or mislead.
INSTANTIATE_TEST_SUITE_P(
    NotNumbers, NumberForm,
    testing::Values(NumberCase{std::numeric_limits<double>::quiet_NaN(), " NaN "},
                    NumberCase{std::numeric_limits<double>::infinity(), " Inf "},
                    NumberCase{-std::numeric_limits<double>::infinity(), "-Inf "}));

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(WholeNumberForm, AgreesWithTheNumberFormForWholeValues) {
  for (const std::int64_t value :
       {std::int64_t{0}, std::int64_t{1}, std::int64_t{9}, std::int64_t{10}, std::int64_t{99},
        std::int64_t{100}, std::int64_t{1234}, std::int64_t{10000}, std::int64_t{-7},
        std::int64_t{-100}, std::int64_t{999999999999999}}) {
    char text[kWholeNumberRoom];
    EXPECT_EQ(std::string(text, formatWholeNumber(value, text)),
              formatNumber(static_cast<double>(value)))
        << value;
  }
}

// Beyond 16 digits a whole number takes the exponent form, as the number form gives it.
TEST(WholeNumberForm, TakesTheExponentFormFromSeventeenDigits) {
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {9'999'999'999'999'999, " 9999999999999999 "},
      {10'000'000'000'000'000, " 1D+16 "},
      {-10'000'000'000'000'000, "-1D+16 "},
      {12'345'678'901'234'567, " 1.234567890123457D+16 "},
      {250'000'000'000'000'000, " 2.5D+17 "},
      {std::int64_t{1} << 57, " 1.441151880758559D+17 "},
      {INT64_MAX, " 9.223372036854776D+18 "},
      {INT64_MIN, "-9.223372036854776D+18 "},
  };
  for (const auto& [value, form] : cases) {
    char text[kWholeNumberRoom];
    EXPECT_EQ(std::string_view(text, formatWholeNumber(value, text)), form) << value;
  }
}

}  // namespace
}  // namespace qm
