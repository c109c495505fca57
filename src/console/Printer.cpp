#include "console/Printer.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/ActingBytes.h"
#include "console/Simd.h"

#if QUARRYMARK_USE_SSE2
#include <emmintrin.h>
#endif

#include "console/NumberForm.h"

namespace qm {
namespace {

// Only bytes below printed::kFirstGlyphOnly can act, so runs of other bytes are passed over many
// at a time.
#if QUARRYMARK_USE_SSE2
// Bit i set where byte i of the sixteen is below printed::kFirstGlyphOnly.
unsigned controlBytesIn16(const std::uint8_t* sixteenBytes) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sixteenBytes));
  const __m128i lastControl = _mm_set1_epi8(printed::kFirstGlyphOnly - 1);
  const __m128i below = _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes);
  return static_cast<unsigned>(_mm_movemask_epi8(below));
}
#endif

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
      if (printed::acts(bytes[position])) break;
      ++position;
      continue;
    }
#endif
    if (size - position >= 8 && !printed::anyBelowFirstGlyphOnly(bytes + position)) {
      position += 8;
    } else if (printed::acts(bytes[position])) {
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
    case printed::kBell:
      screen.ringBell();
      break;
    case printed::kTab:
      tabStop(screen);
      break;
    case printed::kLineFeed:
    case printed::kCarriageReturn:
      screen.newLine();
      break;
    case printed::kHome:
      screen.moveTo(1, 1);
      break;
    case printed::kFormFeed:
      screen.clear();
      break;
    case printed::kCursorRight:
      cursorRight(screen);
      break;
    case printed::kCursorLeft:
      cursorLeft(screen);
      break;
    case printed::kCursorUp:
      cursorUp(screen);
      break;
    case printed::kCursorDown:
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
