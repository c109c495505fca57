#pragma once

#include <cstdint>

namespace qm {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// Rows 1 to 24 form the text window that scrolls; row 25 lies outside it.
inline constexpr int kWindowRows = 24;
inline constexpr int kStatusRow = 25;

// One character cell of the text screen: a code page 437 byte and its attribute byte.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;

  friend bool operator==(const Cell&, const Cell&) = default;
};

}  // namespace qm
