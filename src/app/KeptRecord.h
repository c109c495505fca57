#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "app/AnswerReport.h"
#include "app/LogRecord.h"

namespace qm {

// A copy of a record, kept after the block it was read in is gone: a match waiting for its
// logon record, a logon record, a record of standard input held until the answer is written.
struct KeptRecord {
  RecordNumber number = 0;
  std::size_t length = 0;
  std::array<char, kRecordLength> bytes{};

  static KeptRecord of(RecordNumber number, std::string_view record) {
    KeptRecord kept;
    kept.number = number;
    kept.length = std::min(record.size(), kRecordLength);
    std::memcpy(kept.bytes.data(), record.data(), kept.length);
    return kept;
  }
  static KeptRecord of(const ReportedRecord& record) { return of(record.number, record.bytes); }
  ReportedRecord reported() const { return {number, {bytes.data(), length}}; }
};

// A kept record that may be missing (the logon record of the records before a log's first), as
// reported, and its bytes alone; none for none.
inline std::optional<ReportedRecord> reportedOf(const std::optional<KeptRecord>& kept) {
  return kept ? std::optional(kept->reported()) : std::nullopt;
}
inline std::optional<std::string_view> bytesOf(const std::optional<KeptRecord>& kept) {
  return kept ? std::optional(kept->reported().bytes) : std::nullopt;
}

}  // namespace qm
