// Any double, eight input bytes at a time, in the number form, and the same bytes as a 64-bit
// integer in the whole-number form. The text must have the form's shape (sign or blank,
// digits, one trailing blank), show at most 16 significant digits, take the exponent form only
// where the plain form would need more, and read back as the value rounded to 16 significant
// digits; the whole-number form must agree with it wherever a double holds the integer, show
// the digits themselves up to 16 of them, and from 17 digits on be the number form of the
// integer's double.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "console/NumberForm.h"

namespace qm::fuzz {
namespace {

constexpr int kSignificantDigits = 16;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view text) {
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// A number's decimal digits without leading or trailing zeros (empty for zero), and the power
// of ten of the first one.
struct Decimal {
  std::string digits;
  int exponent = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

Decimal decimalOf(std::string_view integerPart, std::string_view fraction, int exponent) {
  std::string digits = std::string(integerPart) + std::string(fraction);
  const std::size_t leadingZeros = std::min(digits.find_first_not_of('0'), digits.size());
  digits.erase(0, leadingZeros);
  while (!digits.empty() && digits.back() == '0')
    digits.pop_back();
  if (digits.empty()) return {};
  return {digits, static_cast<int>(integerPart.size() - 1 - leadingZeros) + exponent};
}

// The magnitude correctly rounded to 16 significant digits, as the C library prints it.
Decimal roundedTo16Digits(double magnitude) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*e", kSignificantDigits - 1, magnitude);
  const std::string_view printed(text);
  const std::size_t mark = printed.find('e');
  return decimalOf(printed.substr(0, 1), printed.substr(2, mark - 2), std::atoi(text + mark + 1));
}

// The shape of the text between the sign and the trailing blank: "digits", "digits.digits",
// ".digits", or "d[.digits]D+dd" / "d[.digits]D-dd"; returns the value it shows.
Decimal checkedBody(std::string_view body) {
  int exponent = 0;
  std::string_view mantissa = body;
  const std::size_t exponentMark = body.find('D');
  const bool exponentForm = exponentMark != std::string_view::npos;
  if (exponentForm) {
    mantissa = body.substr(0, exponentMark);
    const std::string_view exponentText = body.substr(exponentMark + 1);
    require(exponentText.size() >= 3 && (exponentText[0] == '+' || exponentText[0] == '-'),
            "exponent has a sign and digits");
    const std::string_view exponentDigits = exponentText.substr(1);
    require(allDigits(exponentDigits), "exponent is digits");
    require(exponentDigits.size() == 2 || exponentDigits[0] != '0',
            "exponent has two digits or no leading zero");
    exponent = std::atoi(std::string(exponentText).c_str());
  }

  const std::size_t point = mantissa.find('.');
  const std::string_view integerPart = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  require(allDigits(integerPart) && allDigits(fraction), "only digits around the point");
  require(point == std::string_view::npos || (!fraction.empty() && fraction.back() != '0'),
          "a point is followed by digits without trailing zeros");
  require(!integerPart.empty() || !fraction.empty(), "at least one digit");

  const std::size_t digitCount = integerPart.size() + fraction.size();
  require(digitCount <= kSignificantDigits, "at most 16 digits");
  if (exponentForm) {
    require(integerPart.size() == 1 && integerPart[0] != '0',
            "one non-zero digit before the point");
    const int count = static_cast<int>(digitCount);
    const int plainDigits = exponent >= 0 ? std::max(count, exponent + 1) : count - 1 - exponent;
    require(plainDigits > kSignificantDigits, "exponent form only where plain needs 17+ digits");
  } else {
    require(integerPart.size() <= 1 || integerPart[0] != '0', "no leading zero");
    require(integerPart != "0" || fraction.empty(), "no zero before the point");
  }
  return decimalOf(integerPart.empty() ? "0" : integerPart, fraction, exponent);
}

// The text read back, with D taken as the exponent letter. Long double has room for the
// largest doubles rounded up.
long double readBack(std::string_view text) {
  std::string c(text);
  for (char& ch : c) {
    if (ch == 'D') ch = 'e';
  }
  return std::strtold(c.c_str(), nullptr);
}

void checkNumber(double value) {
  const std::string text = formatNumber(value);
  if (std::isnan(value)) {
    require(text == " NaN ", "NaN shows as NaN");
    return;
  }
  if (std::isinf(value)) {
    require(text == (value < 0 ? "-Inf " : " Inf "), "infinities show as Inf");
    return;
  }

  require(text.size() >= 3 && text.size() <= 25, "length of a number");
  require(text.front() == (value < 0 ? '-' : ' '), "a minus for negatives, else a blank");
  require(text.back() == ' ' && text[text.size() - 2] != ' ', "exactly one trailing blank");
  const std::string_view body = std::string_view(text).substr(1, text.size() - 2);
  const Decimal shown = checkedBody(body);

  const double magnitude = std::fabs(value);
  require(shown == roundedTo16Digits(magnitude), "digits are the value rounded to 16 digits");

  const long double back = readBack(text);
  if (magnitude < 1e16 && magnitude == std::floor(magnitude)) {
    require(body.find_first_of(".D") == std::string_view::npos, "a whole number has no point");
    require(back == value, "a whole number reads back exactly");
  } else {
    const long double tolerance = 5.01e-16L * magnitude + std::numeric_limits<double>::denorm_min();
    require(std::fabs(back - value) <= tolerance, "reads back within 16-digit rounding");
  }
}

// The whole-number form: the digits up to 16 of them, the number form's text wherever a double
// holds the value exactly, and the exponent form of the double beyond 16 digits.
void checkWholeNumber(std::int64_t value) {
  char text[kWholeNumberRoom];
  const std::size_t length = formatWholeNumber(value, text);
  require(length <= kWholeNumberRoom, "a whole number fits its room");
  const std::string shown(text, length);
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  constexpr std::uint64_t kSeventeenDigits = 10'000'000'000'000'000;
  if (magnitude >= kSeventeenDigits) {
    require(shown == formatNumber(static_cast<double>(value)),
            "beyond 16 digits a whole number has the number form of its double");
    return;
  }
  require(shown == (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ",
          "a whole number shows its sign, digits and one blank");
  constexpr std::uint64_t kExactInDouble = std::uint64_t{1} << 53;
  if (magnitude <= kExactInDouble) {
    require(shown == formatNumber(static_cast<double>(value)), "whole form equals number form");
  }
}

}  // namespace
}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::fuzz::FuzzInput input(data, size);
  do {
    const auto raw = input.eightBytes();
    qm::fuzz::checkNumber(std::bit_cast<double>(raw));
    qm::fuzz::checkWholeNumber(std::bit_cast<std::int64_t>(raw));
  } while (!input.empty());
  return 0;
}
