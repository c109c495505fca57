#include "console/NumberForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace qm {
namespace {

constexpr int kSignificantDigits = 16;
constexpr double kFixedLimit = 1e16;
// The first whole number of more than kSignificantDigits digits.
constexpr std::uint64_t kWholeDigitsLimit = 10'000'000'000'000'000;

std::string withSign(bool negative, std::string_view digits) {
  std::string text;
  text.reserve(digits.size() + 2);
  text += negative ? '-' : ' ';
  text += digits;
  text += ' ';
  return text;
}

std::string wholeNumber(bool negative, double magnitude) {
  char text[24];
  text[0] = negative ? '-' : ' ';
  // The limit passed leaves one char of the buffer for the trailing space. Magnitudes here are
  // below 1e16, so the conversion is exact and takes at most 16 digits.
  char* end =
      std::to_chars(text + 1, text + sizeof text - 1, static_cast<long long>(magnitude)).ptr;
  *end++ = ' ';
  return std::string(text, end);
}

std::string exponentForm(bool negative, std::string_view digits, int exponent) {
  std::string body(1, digits.front());
  if (digits.size() > 1) {
    body += '.';
    body += digits.substr(1);
  }
  body += 'D';
  body += exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  // The exponent has at least two digits: digits 15 with exponent 20 give 1.5D+20, and exponent -5
  // is written D-05.
  if (magnitude < 10) body += '0';
  body += std::to_string(magnitude);
  return withSign(negative, body);
}

std::string fixedForm(bool negative, std::string_view digits, int exponent) {
  std::string body;
  if (exponent < 0) {
    body += '.';
    // No zero stands before the point. Digits 25 with exponent -3 get two zeros and become .0025.
    body.append(static_cast<std::size_t>(-exponent - 1), '0');
    body += digits;
  } else {
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // No point is written when the digits end at or before the units place; digits 1234 with
    // exponent 1 go to the other branch and give 12.34.
    if (digits.size() <= integerDigits) {
      body += digits;
      body.append(integerDigits - digits.size(), '0');
    } else {
      body += digits.substr(0, integerDigits);
      body += '.';
      body += digits.substr(integerDigits);
    }
  }
  return withSign(negative, body);
}

}  // namespace

std::size_t formatWholeNumber(std::int64_t value, char* text) {
  static constexpr char kDigitPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const bool negative = value < 0;
  // Digits from the right, on the magnitude as unsigned so that the smallest value works too.
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (magnitude >= kWholeDigitsLimit) {
    const std::string form = formatNumber(static_cast<double>(value));
    std::copy(form.begin(), form.end(), text);
    return form.size();
  }
  char digits[20];
  char* first = digits + sizeof digits;
  while (magnitude >= 100) {
    const std::size_t pair = static_cast<std::size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    first -= 2;
    first[0] = kDigitPairs[pair];
    first[1] = kDigitPairs[pair + 1];
  }
  if (magnitude >= 10) {
    const std::size_t pair = static_cast<std::size_t>(magnitude) * 2;
    first -= 2;
    first[0] = kDigitPairs[pair];
    first[1] = kDigitPairs[pair + 1];
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
  text[0] = negative ? '-' : ' ';
  std::memcpy(text + 1, first, count);
  text[count + 1] = ' ';
  return count + 2;
}

std::string formatNumber(double value) {
  if (std::isnan(value)) return " NaN ";
  if (std::isinf(value)) return value < 0 ? "-Inf " : " Inf ";

  // Negative zero does not compare below 0, so it is written like plain zero.
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  if (magnitude < kFixedLimit && magnitude == std::floor(magnitude)) {
    return wholeNumber(negative, magnitude);
  }

  // 16 significant digits, rounded, as d.ddddddddddddddde+XX. (The C library's printf rather
  // than std::to_chars, whose floating-point form would bring the maths library into the
  // program's start for its rounding-mode calls.)
  char scientific[32];
  const int length =
      std::snprintf(scientific, sizeof scientific, "%.*e", kSignificantDigits - 1, magnitude);
  const std::string_view text(scientific, static_cast<std::size_t>(length));
  const std::size_t exponentMark = text.find('e');
  std::string digits;
  digits += text[0];
  digits += text.substr(2, exponentMark - 2);
  // 0.1 + 0.2 rounds to a 3 followed by fifteen zeros, which leaves the digit 3 and prints as .3.
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  int exponent = 0;
  const char* exponentText = text.data() + exponentMark + 1;
  // std::from_chars accepts a minus sign but not a plus.
  if (*exponentText == '+') ++exponentText;
  std::from_chars(exponentText, text.data() + text.size(), exponent);

  // The fixed form is kept while it needs no more than 16 digits, zeros after the point
  // included: 1D+16 and 1D-17 are the first values that take the exponent form.
  const int digitsAfterPoint = static_cast<int>(digits.size()) - 1 - exponent;
  const bool fitsFixed =
      exponent < kSignificantDigits && (exponent >= 0 || digitsAfterPoint <= kSignificantDigits);
  return fitsFixed ? fixedForm(negative, digits, exponent)
                   : exponentForm(negative, digits, exponent);
}

}  // namespace qm
