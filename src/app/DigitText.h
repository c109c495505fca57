#pragma once

#include <optional>
#include <string_view>

namespace qm {

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a short run of decimal digits (at most 9, so that it fits an int); none when the
// text is empty, longer, or holds anything but digits.
inline std::optional<int> digitsValue(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace qm
