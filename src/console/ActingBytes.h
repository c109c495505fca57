#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qm::printed {

// The bytes that act when printed instead of showing their glyph; what each one does is the
// printing rules' (Printer.h). All of them are below kFirstGlyphOnly, so that a run of bytes from
// it up only shows glyphs and can be passed over many bytes at a time.
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kHome = 11;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kCursorRight = 28;
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;

inline constexpr std::uint8_t kFirstGlyphOnly = 32;

inline constexpr std::array<bool, 256> kActs = [] {
  std::array<bool, 256> acts{};
  for (const std::uint8_t byte : {kBell, kTab, kLineFeed, kHome, kFormFeed, kCarriageReturn,
                                  kCursorRight, kCursorLeft, kCursorUp, kCursorDown}) {
    acts[byte] = true;
  }
  return acts;
}();

constexpr bool acts(std::uint8_t byte) {
  return kActs[byte];
}

static_assert([] {
  for (std::size_t byte = kFirstGlyphOnly; byte < kActs.size(); ++byte) {
    if (kActs[byte]) return false;
  }
  return true;
}());

// Whether any of the eight bytes at `eightBytes` is below kFirstGlyphOnly, tested as one word.
inline bool anyBelowFirstGlyphOnly(const void* eightBytes) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  std::uint64_t word;
  std::memcpy(&word, eightBytes, sizeof word);
  return ((word - kFirstGlyphOnly * kEachByte) & ~word & (0x80 * kEachByte)) != 0;
}

}  // namespace qm::printed
