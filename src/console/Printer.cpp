#include "console/Printer.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/Simd.h"

#if QUARRYMARK_USE_SSE2
#include <emmintrin.h>
#endif

#include "console/NumberForm.h"

namespace qm {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTabByte = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;

constexpr std::array<bool, 256> makeActingBytes() {
  std::array<bool, 256> acting{};
  for (std::uint8_t b : {kBell, kTabByte, kLineFeed, kHome, kFormFeed, kCarriageReturn,
                         kCursorRight, kCursorLeft, kCursorUp, kCursorDown}) {
    acting[b] = true;
  }
  return acting;
}

constexpr std::array<bool, 256> kActingBytes = makeActingBytes();

// Only bytes below 32 can act, so runs of other bytes are passed over many at a time.
#if QUARRYMARK_USE_SSE2
// Bit i set where byte i of the sixteen is below 32.
unsigned controlBytesIn16(const std::uint8_t* sixteenBytes) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteenBytes));
  const __m128i below32 = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(31)), bytes);
  return static_cast<unsigned>(_mm_movemask_epi8(below32));
}
#endif

bool anyByteBelow32(const std::uint8_t* eightBytes) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  std::uint64_t word;
  std::memcpy(&word, eightBytes, sizeof word);
  return ((word - 32 * kEachByte) & ~word & (0x80 * kEachByte)) != 0;
}

// The end of the run of bytes from `position` that only show their glyphs.
std::size_t endOfGlyphRun(const std::uint8_t* bytes, std::size_t position, std::size_t size) {
  while (position < size) {
#if QUARRYMARK_USE_SSE2
    if (size - position >= 16) {
      const unsigned controls = controlBytesIn16(bytes + position);
      if (controls == 0) {
        position += 16;
        continue;
      }
      position += static_cast<std::size_t>(__builtin_ctz(controls));
      if (kActingBytes[bytes[position]]) break;
      ++position;
      continue;
    }
#endif
    if (size - position >= 8 && !anyByteBelow32(bytes + position)) {
      position += 8;
    } else if (kActingBytes[bytes[position]]) {
      break;
    } else {
      ++position;
    }
  }
  return position;
}

bool insideWindow(const Screen& screen) {
  return screen.row() <= kWindowRows;
}

// From column 80 (or a pending wrap) to column 1 of the next row, if that row is in the window.
// Row 25 and the window's last row have no next row: the cursor stays.
void cursorRight(Screen& screen) {
  const int row = screen.row();
  if (screen.column() < kScreenColumns) {
    screen.moveTo(row, screen.column() + 1);
  } else if (row < kWindowRows) {
    screen.moveTo(row + 1, 1);
  }
}

void cursorLeft(Screen& screen) {
  const int row = screen.row();
  if (screen.column() > 1) {
    screen.moveTo(row, screen.column() - 1);
  } else if (insideWindow(screen) && row > 1) {
    screen.moveTo(row - 1, kScreenColumns);
  }
}

void cursorUp(Screen& screen) {
  if (insideWindow(screen) && screen.row() > 1) screen.moveTo(screen.row() - 1, screen.column());
}

void cursorDown(Screen& screen) {
  if (screen.row() < kWindowRows) screen.moveTo(screen.row() + 1, screen.column());
}

// Spaces up to the next of columns 9, 17, ..., 81, at least one; from a pending wrap, on the
// next row.
void tabStop(Screen& screen) {
  if (screen.wrapPending()) screen.newLine();
  constexpr int kTabWidth = 8;
  screen.putBlanks(static_cast<std::size_t>(kTabWidth - (screen.column() - 1) % kTabWidth));
}

// A string too long for the rest of the row starts on the next one. At a pending wrap that new
// line is the wrap itself, which the first character written resolves; a control byte in front
// acts from the pending position instead (so a CR or LF gives one new line, not two).
void startLongString(Screen& screen, std::string_view text) {
  const int column = screen.column();
  const auto rest = static_cast<std::size_t>(Screen::kPendingWrapColumn - column);
  if (text.size() > rest && column != 1 && !screen.wrapPending()) screen.newLine();
}

void actOn(Screen& screen, std::uint8_t byte) {
  switch (byte) {
    case kBell:
      screen.ringBell();
      break;
    case kTabByte:
      tabStop(screen);
      break;
    case kLineFeed:
    case kCarriageReturn:
      screen.newLine();
      break;
    case kHome:
      screen.moveTo(1, 1);
      break;
    case kFormFeed:
      screen.clear();
      break;
    case kCursorRight:
      cursorRight(screen);
      break;
    case kCursorLeft:
      cursorLeft(screen);
      break;
    case kCursorUp:
      cursorUp(screen);
      break;
    case kCursorDown:
      cursorDown(screen);
      break;
    default:
      screen.putCharacter(byte);
      break;
  }
}

}  // namespace

void printText(Screen& screen, std::string_view text) {
  startLongString(screen, text);

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t position = 0;
  while (position < size) {
    const std::size_t runEnd = endOfGlyphRun(bytes, position, size);
    if (runEnd > position) {
      screen.putRun(bytes + position, runEnd - position);
      position = runEnd;
    } else {
      actOn(screen, bytes[position]);
      ++position;
    }
  }
}

void printTextLine(Screen& screen, std::string_view text) {
  printText(screen, text);
  screen.newLine();
}

void tabToColumn(Screen& screen, int column) {
  if (screen.column() > column) screen.newLine();
  screen.putBlanks(static_cast<std::size_t>(column - screen.column()));
}

void printNumber(Screen& screen, double value) {
  printText(screen, formatNumber(value));
}

void printWholeNumber(Screen& screen, std::int64_t value) {
  char text[kWholeNumberRoom];
  printText(screen, std::string_view(text, formatWholeNumber(value, text)));
}

}  // namespace qm
