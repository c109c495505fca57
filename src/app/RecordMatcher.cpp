#include "app/RecordMatcher.h"

#include <cstring>

namespace qm {

bool RecordMatcher::matches(std::string_view record) const {
  const std::size_t length = searchText_.size();
  if (length == 0) return true;
  if (length > record.size()) return false;

  const char first = searchText_.front();
  const char last = searchText_.back();
  const char* const start = record.data();
  const char* const lastStart = start + (record.size() - length);
  for (const char* at = start; at <= lastStart; ++at) {
    at = static_cast<const char*>(
        std::memchr(at, first, static_cast<std::size_t>(lastStart - at) + 1));
    if (at == nullptr) return false;
    if (at[length - 1] == last && std::memcmp(at, searchText_.data(), length) == 0) return true;
  }
  return false;
}

}  // namespace qm
