#pragma once

#include <string>
#include <string_view>

namespace qm {

// Whether a record contains the search text as an exact byte sequence, case included, or with
// the letters A-Z taken as a-z when the case is ignored (no other byte changes). Built once per
// search: a listing asks it of millions of 64-byte records, where a general substring search
// spends more on its setup than on the bytes.
class RecordMatcher {
public:
  enum class Case { exact, ignored };

  explicit RecordMatcher(std::string_view searchText, Case letterCase = Case::exact);

  bool matches(std::string_view record) const;

  // The first record from record `from` on (counted from 0) of `records`, a run of 64-byte
  // records of which the last may be shorter, that matches; kNoRecord when none does. One scan of
  // the whole run: faster than asking each record in turn when matches are rare.
  std::size_t nextMatchingRecord(std::string_view records, std::size_t from) const;
  static constexpr std::size_t kNoRecord = std::string_view::npos;

private:
  bool matchesExactly(std::string_view record) const;
  std::size_t nextMatchingRecordExactly(std::string_view records, std::size_t from) const;

  std::string searchText_;  // in lower case when the case is ignored
  Case case_;
};

}  // namespace qm
