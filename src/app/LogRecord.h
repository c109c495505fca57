#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "console/RecordLine.h"

namespace qm {

// A callers log is fixed records of kRecordLength (64) bytes, numbered from 1, the oldest.
using RecordNumber = std::int64_t;

// One record of the callers log: 64 bytes of text as the host wrote them.
using CallerRecord = std::array<char, kRecordLength>;

// File offsets are signed 64-bit numbers: no file is longer than this, and no byte of a file lies
// at or past this offset.
inline constexpr std::uint64_t kLongestFile =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The record count of a file of `bytes`: whole records, a partial last record (1 to 63 bytes)
// counting as one.
constexpr RecordNumber recordsIn(std::uint64_t bytes) {
  return static_cast<RecordNumber>(bytes / kRecordLength + (bytes % kRecordLength != 0 ? 1 : 0));
}

// The number of decimal digits of `number` (1 or more): the width record numbers are aligned to.
constexpr int digitsOf(RecordNumber number) {
  int digits = 1;
  for (; number >= 10; number /= 10)
    ++digits;
  return digits;
}

// The offset of record `number`'s first byte: for records up to the longest file's last one.
constexpr std::uint64_t offsetOfRecord(RecordNumber number) {
  return static_cast<std::uint64_t>(number - 1) * kRecordLength;
}

}  // namespace qm
