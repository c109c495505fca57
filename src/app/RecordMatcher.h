#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/Simd.h"

namespace qm {

// Whether a record contains the search text as an exact byte sequence, case included, or with
// the letters A-Z taken as a-z when the case is ignored (no other byte changes). Built once per
// search: a listing asks it of millions of 64-byte records, where a general substring search
// spends more on its setup than on the bytes.
class RecordMatcher {
public:
  enum class Case { exact, ignored };

  explicit RecordMatcher(std::string_view searchText, Case letterCase = Case::exact,
                         simd::Level level = simd::bestLevel());

  bool matches(std::string_view record) const;
  // Where the text starts in `record`, at most 64 bytes: bit i for a start at byte i, one for
  // every start, overlapping ones too; none for an empty text.
  std::uint64_t matchStarts(std::string_view record) const;
  std::size_t textLength() const { return searchText_.size(); }

  // The last record before record `end` (counted from 0) of `records`, a run of 64-byte records
  // of which the last may be shorter, that matches; kNoRecord when none does. One scan of the
  // records from `end` down, many bytes at a time: faster than asking each record in turn.
  std::size_t lastMatchingRecord(std::string_view records, std::size_t end) const;
  // The same going the other way: the first record from record `begin` on that matches.
  std::size_t firstMatchingRecord(std::string_view records, std::size_t begin) const;
  static constexpr std::size_t kNoRecord = std::string_view::npos;

private:
  // The record of [begin, end) nearest `end`, or nearest `begin` when `forward`, that matches.
  std::size_t matchingRecord(std::string_view records, std::size_t begin, std::size_t end,
                             bool forward) const;

  std::string searchText_;  // in lower case when the case is ignored
  Case case_;
  simd::Level level_;
};

}  // namespace qm
