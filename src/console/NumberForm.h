#pragma once

#include <string>

namespace qm {

// The number form of printed values: a blank for zero or more (else "-"), the digits, one
// trailing blank. Whole numbers have no decimal point; fractions have no leading zero; up to
// 16 significant digits with trailing zeros dropped; beyond that an exponent form such as
// "1D+16" or "1.25D-20".
std::string formatNumber(double value);

}  // namespace qm
