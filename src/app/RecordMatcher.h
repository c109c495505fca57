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

private:
  bool matchesExactly(std::string_view record) const;

  std::string searchText_;  // in lower case when the case is ignored
  Case case_;
};

}  // namespace qm
