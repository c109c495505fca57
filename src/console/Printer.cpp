#include "console/Printer.h"

#include <algorithm>
#include <array>
#include <cstdint>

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

bool onStatusRow(const Screen& screen) { return screen.row() == kStatusRow; }
int effectiveColumn(const Screen& screen) { return std::min(screen.column(), kScreenColumns); }

void cursorRight(Screen& screen) {
  const int column = effectiveColumn(screen);
  if (column < kScreenColumns) {
    screen.moveTo(screen.row(), column + 1);
  } else if (screen.row() < kWindowRows) {
    screen.moveTo(screen.row() + 1, 1);
  } else {
    screen.moveTo(screen.row(), column);
  }
}

void cursorLeft(Screen& screen) {
  const int column = effectiveColumn(screen);
  if (column > 1) {
    screen.moveTo(screen.row(), column - 1);
  } else if (!onStatusRow(screen) && screen.row() > 1) {
    screen.moveTo(screen.row() - 1, kScreenColumns);
  }
}

void cursorUp(Screen& screen) {
  const int row = screen.row();
  screen.moveTo(!onStatusRow(screen) && row > 1 ? row - 1 : row, effectiveColumn(screen));
}

void cursorDown(Screen& screen) {
  const int row = screen.row();
  screen.moveTo(row < kWindowRows ? row + 1 : row, effectiveColumn(screen));
}

// Spaces up to the next of columns 9, 17, ..., 81, at least one.
void tabStop(Screen& screen) {
  do {
    screen.putCharacter(' ');
  } while ((screen.column() - 1) % 8 != 0);
}

void actOn(Screen& screen, std::uint8_t byte) {
  switch (byte) {
    case kBell: screen.ringBell(); break;
    case kTabByte: tabStop(screen); break;
    case kLineFeed:
    case kCarriageReturn: screen.newLine(); break;
    case kHome: screen.moveTo(1, 1); break;
    case kFormFeed: screen.clear(); break;
    case kCursorRight: cursorRight(screen); break;
    case kCursorLeft: cursorLeft(screen); break;
    case kCursorUp: cursorUp(screen); break;
    case kCursorDown: cursorDown(screen); break;
    default: screen.putCharacter(byte); break;
  }
}

}  // namespace

void printText(Screen& screen, std::string_view text) {
  const auto rest = static_cast<std::size_t>(Screen::kPendingWrapColumn - screen.column());
  if (text.size() > rest && screen.column() != 1) screen.newLine();

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::size_t position = 0;
  while (position < size) {
    std::size_t runEnd = position;
    while (runEnd < size && !kActingBytes[bytes[runEnd]]) ++runEnd;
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
  if (screen.column() > column) {
    screen.newLine();
  }
  while (screen.column() < column) screen.putCharacter(' ');
}

void printNumber(Screen& screen, double value) { printText(screen, formatNumber(value)); }

}  // namespace qm
