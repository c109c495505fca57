#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/Screen.h"

namespace qm::fuzz {

// Reads a fuzzer's input from the front, one field at a time, so that seed files can be written
// by hand. Past the end every field reads as zero or empty.
class FuzzInput {
public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ == size_; }

  std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }

  // A value from `low` to `high` (at most 256 apart), taken from one byte.
  int inRange(int low, int high) { return low + byte() % (high - low + 1); }

  // Up to `count` bytes, fewer at the end of the input.
  std::string_view bytes(std::size_t count) {
    count = std::min(count, size_ - position_);
    const std::string_view taken(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return taken;
  }

  // A length byte and that many bytes.
  std::string_view chunk() { return bytes(byte()); }

  // Eight bytes, zero-padded at the end of the input.
  std::array<unsigned char, 8> eightBytes() {
    std::array<unsigned char, 8> raw{};
    const std::string_view taken = bytes(raw.size());
    std::memcpy(raw.data(), taken.data(), taken.size());
    return raw;
  }

  // Any double, NaN and infinities included.
  double number() { return std::bit_cast<double>(eightBytes()); }
  std::int64_t wholeNumber() { return std::bit_cast<std::int64_t>(eightBytes()); }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// A broken invariant: says which and stops, so that the fuzzer keeps the input.
inline void require(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

// A screen with its cursor anywhere (row 1-25, column 1-81, a pending wrap included) and any
// current attribute, as the front of the input says.
inline Screen screenFromInput(FuzzInput& input) {
  Screen screen;
  const int row = input.inRange(1, kScreenRows);
  const int column = input.inRange(1, Screen::kPendingWrapColumn);
  screen.moveTo(row, column);
  screen.setAttribute(input.byte());
  return screen;
}

}  // namespace qm::fuzz
