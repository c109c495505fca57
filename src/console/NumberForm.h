#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm {

// The number form of printed values: a blank for zero or more (else "-"), the digits, one
// trailing blank. Whole numbers have no decimal point; fractions have no leading zero; up to
// 16 significant digits with trailing zeros dropped; beyond that an exponent form such as
// "1D+16" or "1.25D-20".
std::string formatNumber(double value);

// The same form for a whole number, written into `text` (room for kWholeNumberRoom bytes);
// returns its length. From 10^16 on, that is the exponent form of the number as a double.
// Record numbers take this path: it is the one a listing of millions of records pays for.
std::size_t formatWholeNumber(std::int64_t value, char* text);
inline constexpr std::size_t kWholeNumberRoom = 23;  // "-9.223372036854776D+18 "

}  // namespace qm
