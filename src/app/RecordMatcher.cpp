#include "app/RecordMatcher.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {
namespace {

bool matchesAt(const char* at, std::string_view searchText) {
  return at[searchText.size() - 1] == searchText.back() &&
         std::memcmp(at, searchText.data(), searchText.size()) == 0;
}

#if defined(__SSE2__)
// Whether the text starts at one of the sixteen positions from `at`: those where its first and
// last bytes both fit are compared in full.
bool hasMatchInSixteen(const char* at, std::string_view searchText) {
  const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i tails =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + searchText.size() - 1));
  auto candidates = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, _mm_set1_epi8(searchText.front())),
                                      _mm_cmpeq_epi8(tails, _mm_set1_epi8(searchText.back())))));
  while (candidates != 0) {
    const auto offset = static_cast<std::size_t>(__builtin_ctz(candidates));
    if (std::memcmp(at + offset, searchText.data(), searchText.size()) == 0) return true;
    candidates &= candidates - 1;
  }
  return false;
}
#endif

void foldToLowerCase(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] + ('a' - 'A'));
  }
}

}  // namespace

RecordMatcher::RecordMatcher(std::string_view searchText, Case letterCase)
    : searchText_(searchText), case_(letterCase) {
  if (case_ == Case::ignored) foldToLowerCase(searchText_.data(), searchText_.size());
}

bool RecordMatcher::matches(std::string_view record) const {
  if (case_ == Case::exact || searchText_.empty()) return matchesExactly(record);
  char folded[128];
  if (record.size() > sizeof folded) {
    std::string copy(record);
    foldToLowerCase(copy.data(), copy.size());
    return matchesExactly(copy);
  }
  std::memcpy(folded, record.data(), record.size());
  foldToLowerCase(folded, record.size());
  return matchesExactly({folded, record.size()});
}

bool RecordMatcher::matchesExactly(std::string_view record) const {
  const std::size_t length = searchText_.size();
  if (length == 0) return true;
  if (length > record.size()) return false;

  const char* const start = record.data();
  const std::size_t starts = record.size() - length + 1;  // positions the text can start at
  std::size_t position = 0;
#if defined(__SSE2__)
  if (starts >= 16) {
    // Sixteen candidate positions at a time, the last group overlapping the one before.
    for (;; position += 16) {
      if (position + 16 > starts) position = starts - 16;
      if (hasMatchInSixteen(start + position, searchText_)) return true;
      if (position + 16 == starts) return false;
    }
  }
#endif
  for (; position < starts; ++position) {
    if (start[position] == searchText_.front() && matchesAt(start + position, searchText_)) {
      return true;
    }
  }
  return false;
}

}  // namespace qm
