#include "app/RecordMatcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/CallersFile.h"

#if QUARRYMARK_USE_SSE2
#include <immintrin.h>
#endif

namespace qm {
namespace {

char toLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

char toUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

// The search text as the scans use it: a start is a candidate where the text's first and last
// bytes (in either case, when the case is ignored) stand at the right distance; only candidates
// are compared in full.
struct Pattern {
  const char* text;
  std::size_t length;
  bool folded;
  char first;
  char firstOther;  // first in the other case; the same byte when there is none
  char last;
  char lastOther;

  bool at(const char* start) const {
    if (!folded) return std::memcmp(start, text, length) == 0;
    for (std::size_t i = 0; i < length; ++i) {
      if (toLower(start[i]) != text[i]) return false;
    }
    return true;
  }

  bool candidate(const char* start) const {
    const char head = start[0];
    const char tail = start[length - 1];
    return (head == first || head == firstOther) && (tail == last || tail == lastOther);
  }
};

Pattern patternOf(const std::string& text, bool folded) {
  const char first = text.front();
  const char last = text.back();
  return {text.data(),
          text.size(),
          folded,
          first,
          folded ? toUpper(first) : first,
          last,
          folded ? toUpper(last) : last};
}

#if QUARRYMARK_USE_SSE2
// The starts a record of `length` bytes has for a text of `textLength` bytes (at most 64).
std::uint64_t startsIn(std::size_t length, std::size_t textLength) {
  if (length < textLength) return 0;
  const std::size_t starts = length - textLength + 1;
  return starts >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << starts) - 1;
}

// Whether one of the starts, bits of `candidates`, begins the text.
bool anyStartHolds(const char* record, std::uint64_t candidates, const Pattern& pattern) {
  for (; candidates != 0; candidates &= candidates - 1) {
    if (pattern.at(record + __builtin_ctzll(candidates))) return true;
  }
  return false;
}
#endif

// Whether the text starts at one of the first `starts` bytes of the record: the candidates for
// an exact text found by memchr, for a folded one byte by byte.
bool portableRecordHolds(const char* record, std::size_t starts, const Pattern& pattern) {
  if (!pattern.folded) {
    const char* const end = record + starts;
    for (const char* at = record; at < end; ++at) {
      at = static_cast<const char*>(
          std::memchr(at, pattern.first, static_cast<std::size_t>(end - at)));
      if (at == nullptr) return false;
      if (at[pattern.length - 1] == pattern.last && pattern.at(at)) return true;
    }
    return false;
  }
  for (std::size_t start = 0; start < starts; ++start) {
    if (pattern.candidate(record + start) && pattern.at(record + start)) return true;
  }
  return false;
}

// The kernels below scan records [begin, end) from `end` down, or from `begin` up where
// kForward, each of them followed by at least the text's length - 1 readable bytes; all starts
// of a whole record are allowed. `step` counts the records taken, `index` is the one it takes.
template <bool kForward>
constexpr std::size_t scanIndex(std::size_t begin, std::size_t end, std::size_t step) {
  return kForward ? step : end - 1 - (step - begin);
}

template <bool kForward>
std::size_t portableMatch(const char* records, std::size_t begin, std::size_t end,
                          const Pattern& pattern) {
  const std::size_t starts = kRecordLength - pattern.length + 1;
  for (std::size_t step = begin; step < end; ++step) {
    const std::size_t index = scanIndex<kForward>(begin, end, step);
    if (portableRecordHolds(records + index * kRecordLength, starts, pattern)) return index;
  }
  return RecordMatcher::kNoRecord;
}

#if QUARRYMARK_USE_SSE2
template <bool kFolded>
__m128i sse2Candidates(const char* start, const Pattern& pattern) {
  const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
  const __m128i tails =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + pattern.length - 1));
  __m128i headsFit = _mm_cmpeq_epi8(heads, _mm_set1_epi8(pattern.first));
  __m128i tailsFit = _mm_cmpeq_epi8(tails, _mm_set1_epi8(pattern.last));
  if (kFolded) {
    headsFit = _mm_or_si128(headsFit, _mm_cmpeq_epi8(heads, _mm_set1_epi8(pattern.firstOther)));
    tailsFit = _mm_or_si128(tailsFit, _mm_cmpeq_epi8(tails, _mm_set1_epi8(pattern.lastOther)));
  }
  return _mm_and_si128(headsFit, tailsFit);
}

template <bool kFolded, bool kForward>
std::size_t sse2Match(const char* records, std::size_t begin, std::size_t end,
                      const Pattern& pattern) {
  const std::uint64_t starts = startsIn(kRecordLength, pattern.length);
  for (std::size_t step = begin; step < end; ++step) {
    const std::size_t index = scanIndex<kForward>(begin, end, step);
    const char* record = records + index * kRecordLength;
    __m128i parts[4];
    for (std::size_t i = 0; i < 4; ++i)
      parts[i] = sse2Candidates<kFolded>(record + 16 * i, pattern);
    const __m128i any =
        _mm_or_si128(_mm_or_si128(parts[0], parts[1]), _mm_or_si128(parts[2], parts[3]));
    if (_mm_movemask_epi8(any) == 0) continue;
    std::uint64_t candidates = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      candidates |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(parts[i])))
                    << (16 * i);
    }
    if (anyStartHolds(record, candidates & starts, pattern)) return index;
  }
  return RecordMatcher::kNoRecord;
}
#endif

#if QUARRYMARK_USE_AVX2
template <bool kFolded>
QUARRYMARK_AVX2_FUNCTION __m256i avx2Candidates(const char* start, const Pattern& pattern) {
  const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start));
  const __m256i tails =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(start + pattern.length - 1));
  __m256i headsFit = _mm256_cmpeq_epi8(heads, _mm256_set1_epi8(pattern.first));
  __m256i tailsFit = _mm256_cmpeq_epi8(tails, _mm256_set1_epi8(pattern.last));
  if (kFolded) {
    headsFit =
        _mm256_or_si256(headsFit, _mm256_cmpeq_epi8(heads, _mm256_set1_epi8(pattern.firstOther)));
    tailsFit =
        _mm256_or_si256(tailsFit, _mm256_cmpeq_epi8(tails, _mm256_set1_epi8(pattern.lastOther)));
  }
  return _mm256_and_si256(headsFit, tailsFit);
}

template <bool kFolded, bool kForward>
QUARRYMARK_AVX2_FUNCTION std::size_t avx2Match(const char* records, std::size_t begin,
                                               std::size_t end, const Pattern& pattern) {
  const std::uint64_t starts = startsIn(kRecordLength, pattern.length);
  for (std::size_t step = begin; step < end; ++step) {
    const std::size_t index = scanIndex<kForward>(begin, end, step);
    const char* record = records + index * kRecordLength;
    const __m256i low = avx2Candidates<kFolded>(record, pattern);
    const __m256i high = avx2Candidates<kFolded>(record + 32, pattern);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    const std::uint64_t candidates =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    if (anyStartHolds(record, candidates & starts, pattern)) return index;
  }
  return RecordMatcher::kNoRecord;
}
#endif

template <bool kForward>
std::size_t kernelMatch(const char* records, std::size_t begin, std::size_t end,
                        const Pattern& pattern, simd::Level level) {
  switch (level) {
#if QUARRYMARK_USE_AVX2
    case simd::Level::avx2:
      return pattern.folded ? avx2Match<true, kForward>(records, begin, end, pattern)
                            : avx2Match<false, kForward>(records, begin, end, pattern);
#endif
#if QUARRYMARK_USE_SSE2
    case simd::Level::sse2:
      return pattern.folded ? sse2Match<true, kForward>(records, begin, end, pattern)
                            : sse2Match<false, kForward>(records, begin, end, pattern);
#endif
    default:
      return portableMatch<kForward>(records, begin, end, pattern);
  }
}

}  // namespace

RecordMatcher::RecordMatcher(std::string_view searchText, Case letterCase, simd::Level level)
    : searchText_(searchText), case_(letterCase), level_(level) {
  if (case_ == Case::ignored)
    std::transform(searchText_.begin(), searchText_.end(), searchText_.begin(), toLower);
}

bool RecordMatcher::matches(std::string_view record) const {
  if (searchText_.empty()) return true;
  if (record.size() <= kRecordLength) return lastMatchingRecord(record, 1) == 0;
  if (record.size() < searchText_.size()) return false;
  const Pattern pattern = patternOf(searchText_, case_ == Case::ignored);
  for (std::size_t start = 0; start + searchText_.size() <= record.size(); ++start) {
    if (pattern.candidate(record.data() + start) && pattern.at(record.data() + start)) return true;
  }
  return false;
}

std::uint64_t RecordMatcher::matchStarts(std::string_view record) const {
  const std::size_t length = searchText_.size();
  record = record.substr(0, kRecordLength);
  if (length == 0 || record.size() < length) return 0;
  const Pattern pattern = patternOf(searchText_, case_ == Case::ignored);
  std::uint64_t starts = 0;
  for (std::size_t start = 0; start + length <= record.size(); ++start) {
    if (pattern.candidate(record.data() + start) && pattern.at(record.data() + start)) {
      starts |= std::uint64_t{1} << start;
    }
  }
  return starts;
}

std::size_t RecordMatcher::lastMatchingRecord(std::string_view records, std::size_t end) const {
  return matchingRecord(records, 0, end, false);
}

std::size_t RecordMatcher::firstMatchingRecord(std::string_view records, std::size_t begin) const {
  return matchingRecord(records, begin, records.size(), true);
}

std::size_t RecordMatcher::matchingRecord(std::string_view records, std::size_t begin,
                                          std::size_t end, bool forward) const {
  const std::size_t length = searchText_.size();
  const std::size_t size = records.size();
  end = std::min(end, (size + kRecordLength - 1) / kRecordLength);
  if (begin >= end) return kNoRecord;
  if (length == 0) return forward ? begin : end - 1;
  if (length > kRecordLength) return kNoRecord;

  const Pattern pattern = patternOf(searchText_, case_ == Case::ignored);
  // The kernels read up to the text's length - 1 bytes past a record; the last records of the
  // run, where those bytes are missing, are looked at one start at a time.
  const std::size_t readableRecords =
      size >= kRecordLength + length - 1 ? (size - (kRecordLength + length - 1)) / kRecordLength + 1
                                         : 0;
  const std::size_t scanned = std::clamp(readableRecords, begin, end);
  const auto lastRecordsMatch = [&]() -> std::size_t {
    for (std::size_t step = scanned; step < end; ++step) {
      const std::size_t index = forward ? step : end - 1 - (step - scanned);
      const std::size_t start = index * kRecordLength;
      const std::size_t recordLength = std::min(kRecordLength, size - start);
      if (recordLength >= length &&
          portableRecordHolds(records.data() + start, recordLength - length + 1, pattern)) {
        return index;
      }
    }
    return kNoRecord;
  };
  if (!forward) {
    const std::size_t last = lastRecordsMatch();
    if (last != kNoRecord) return last;
    return kernelMatch<false>(records.data(), begin, scanned, pattern, level_);
  }
  const std::size_t first = kernelMatch<true>(records.data(), begin, scanned, pattern, level_);
  return first != kNoRecord ? first : lastRecordsMatch();
}

}  // namespace qm
