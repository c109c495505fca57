#pragma once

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

  // The last record before record `end` (counted from 0) of `records`, a run of 64-byte records
  // of which the last may be shorter, that matches; kNoRecord when none does. One scan of the
  // records from `end` down, many bytes at a time: faster than asking each record in turn.
  std::size_t lastMatchingRecord(std::string_view records, std::size_t end) const;
  static constexpr std::size_t kNoRecord = std::string_view::npos;

private:
  std::string searchText_;  // in lower case when the case is ignored
  Case case_;
  simd::Level level_;
};

}  // namespace qm
