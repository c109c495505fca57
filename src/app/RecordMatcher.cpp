#include "app/RecordMatcher.h"

#include <algorithm>
#include <cstring>

#include "app/CallersFile.h"
#include "console/Simd.h"

#if QUARRYMARK_USE_SSE2
#include <emmintrin.h>
#endif

namespace qm {
namespace {

bool matchesAt(const char* at, std::string_view searchText) {
  return at[searchText.size() - 1] == searchText.back() &&
         std::memcmp(at, searchText.data(), searchText.size()) == 0;
}

#if QUARRYMARK_USE_SSE2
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
#if QUARRYMARK_USE_SSE2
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

namespace qm {

std::size_t RecordMatcher::nextMatchingRecord(std::string_view records, std::size_t from) const {
  if (case_ == Case::exact || searchText_.empty()) return nextMatchingRecordExactly(records, from);
  // A few records at a time folded into a copy: a match never reaches across records.
  constexpr std::size_t kFoldedRecords = 64;
  char folded[kFoldedRecords * kRecordLength];
  for (std::size_t first = from; first * kRecordLength < records.size(); first += kFoldedRecords) {
    const std::size_t start = first * kRecordLength;
    const std::size_t length = std::min(sizeof folded, records.size() - start);
    std::memcpy(folded, records.data() + start, length);
    foldToLowerCase(folded, length);
    const std::size_t found = nextMatchingRecordExactly({folded, length}, 0);
    if (found != kNoRecord) return first + found;
  }
  return kNoRecord;
}

std::size_t RecordMatcher::nextMatchingRecordExactly(std::string_view records,
                                                     std::size_t from) const {
  const std::size_t length = searchText_.size();
  const std::size_t size = records.size();
  std::size_t position = from * kRecordLength;
  if (position >= size) return kNoRecord;
  if (length == 0) return from;
  if (length > kRecordLength) return kNoRecord;

  const char* const base = records.data();
  // A match starting at `start` that stays inside its record.
  const auto matchAt = [&](std::size_t start) {
    return start % kRecordLength + length <= kRecordLength && start + length <= size &&
           std::memcmp(base + start, searchText_.data(), length) == 0;
  };
#if QUARRYMARK_USE_SSE2
  const __m128i first = _mm_set1_epi8(searchText_.front());
  const __m128i last = _mm_set1_epi8(searchText_.back());
  // Sixteen starting positions at a time, where the first and the last byte both fit.
  for (; position + length + 15 <= size; position += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + position));
    const __m128i tails =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + position + length - 1));
    auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
    while (candidates != 0) {
      const std::size_t start = position + static_cast<std::size_t>(__builtin_ctz(candidates));
      if (matchAt(start)) return start / kRecordLength;
      candidates &= candidates - 1;
    }
  }
#endif
  for (; position + length <= size; ++position) {
    if (base[position] == searchText_.front() && matchAt(position)) return position / kRecordLength;
  }
  return kNoRecord;
}

}  // namespace qm
