#pragma once

#include <string>
#include <string_view>

namespace qm {

// Whether a record contains the search text as an exact, case-sensitive byte sequence. Built
// once per search: a listing asks it of millions of 64-byte records, where a general substring
// search spends more on its setup than on the bytes.
class RecordMatcher {
public:
  explicit RecordMatcher(std::string_view searchText) : searchText_(searchText) {}

  bool matches(std::string_view record) const;

private:
  std::string searchText_;
};

}  // namespace qm
