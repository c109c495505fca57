#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <random>
#include <string>

namespace qm::test {

// The kinds of 64-byte record a log may hold, from a host's text to what a disk may leave.
enum class RecordShape {
  text,          // printable bytes
  crlf,          // text ending in CR LF
  nul,           // NUL bytes only
  formFeed,      // text with a form feed and a bell in it
  randomBytes,   // bytes of every value
  fewActing,     // text with one to three of the bytes that act on the screen, anywhere
  wide,          // text with a tab or a cursor right, pushing it past column 70
  offBottomRow,  // text with a cursor up, a home or a cursor left from column 1: the next line
                 // starts on the bottom row, not blank
};
inline constexpr std::size_t kRecordShapes = 8;

// The bytes below 32 that act on the screen rather than show a glyph: the bell, the tab, the line
// and page moves, the cursor moves.
inline constexpr char kActing[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};

inline std::string shapedRecord(RecordShape shape, std::mt19937& random) {
  std::uniform_int_distribution<int> printable(32, 255);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<std::size_t> position(0, 63);
  std::string record(64, ' ');
  for (char& c : record)
    c = static_cast<char>(printable(random));
  switch (shape) {
    case RecordShape::text:
      break;
    case RecordShape::crlf:
      record[62] = '\r';
      record[63] = '\n';
      break;
    case RecordShape::nul:
      record.assign(64, '\0');
      break;
    case RecordShape::formFeed:
      record[position(random)] = '\f';
      record[position(random)] = '\a';
      break;
    case RecordShape::randomBytes:
      for (char& c : record)
        c = static_cast<char>(anyByte(random));
      break;
    case RecordShape::fewActing:
      for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n)
        record[position(random)] = kActing[std::uniform_int_distribution<int>(0, 9)(random)];
      break;
    case RecordShape::wide:
      record[position(random)] = position(random) % 2 ? '\t' : '\x1c';
      break;
    case RecordShape::offBottomRow: {
      static constexpr const char* kMoves[] = {"\x1e", "\x0b", "\r\x1d", "\n\x1d"};
      const std::string move = kMoves[std::uniform_int_distribution<int>(0, 3)(random)];
      record.replace(std::min<std::size_t>(position(random), 64 - move.size()), move.size(), move);
      break;
    }
  }
  return record;
}

// `count` records in runs of one shape, each run's shape drawn by `weights` (one for each
// RecordShape) and its length from 1 to `longestRun`; every `matchEvery`-th record (0: none)
// gets `match` at a random place.
inline std::string shapedLog(std::mt19937& random, std::size_t count,
                             const std::array<int, kRecordShapes>& weights,
                             std::size_t longestRun = 300, std::size_t matchEvery = 0,
                             const std::string& match = "HIT") {
  std::discrete_distribution<int> pickShape(weights.begin(), weights.end());
  std::uniform_int_distribution<std::size_t> runLength(1, longestRun);
  std::uniform_int_distribution<std::size_t> matchAt(0, 64 - match.size());
  std::string log;
  log.reserve(count * 64);
  RecordShape shape = RecordShape::text;
  for (std::size_t n = 1, runLeft = 0; n <= count; ++n, --runLeft) {
    if (runLeft == 0) {
      shape = static_cast<RecordShape>(pickShape(random));
      runLeft = runLength(random);
    }
    std::string record = shapedRecord(shape, random);
    if (matchEvery != 0 && n % matchEvery == 0)
      record.replace(matchAt(random), match.size(), match);
    log += record;
  }
  return log;
}

}  // namespace qm::test
