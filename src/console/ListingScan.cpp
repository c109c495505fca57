#include "console/ListingScan.h"

#include <array>
#include <cstring>

#include "console/ActingBytes.h"

#if QUARRYMARK_USE_SSE2
#include <immintrin.h>
#endif

namespace qm {
namespace {

// The acting bytes a scan looks for, as the bytes of a record are: chars.
constexpr char kBell = printed::kBell;
constexpr char kHome = printed::kHome;
constexpr char kFormFeed = printed::kFormFeed;
constexpr char kCursorLeft = printed::kCursorLeft;
constexpr char kCursorUp = printed::kCursorUp;
// The bytes below it are the only ones that may act.
constexpr char kLastControl = printed::kFirstGlyphOnly - 1;

const char* recordAt(const char* records, std::size_t index) {
  return records + index * kRecordLength;
}

// ---- portable: eight bytes at a time, then byte by byte where a control byte is ----

bool anyControlByte(const char* record) {
  bool any = false;
  for (std::size_t at = 0; at < kRecordLength; at += 8)
    any = any || printed::anyBelowFirstGlyphOnly(record + at);
  return any;
}

constexpr bool leavesBottomRow(char byte) {
  return byte == kHome || byte == kFormFeed || byte == kCursorLeft || byte == kCursorUp;
}

std::uint64_t countOf(const char* record, char wanted) {
  std::uint64_t count = 0;
  for (std::size_t at = 0; at < kRecordLength; ++at)
    count += record[at] == wanted ? 1 : 0;
  return count;
}

bool holds(const char* record, char wanted) {
  return std::memchr(record, wanted, kRecordLength) != nullptr;
}

BottomRowStretch portableStretch(const char* records, std::size_t end) {
  BottomRowStretch stretch{end, 0};
  for (; stretch.begin > 0; --stretch.begin) {
    const char* record = recordAt(records, stretch.begin - 1);
    if (!anyControlByte(record)) continue;
    bool leaves = false;
    for (std::size_t at = 0; at < kRecordLength; ++at)
      leaves = leaves || leavesBottomRow(record[at]);
    if (leaves) break;
    stretch.bells += countOf(record, kBell);
  }
  return stretch;
}

std::size_t portableFirstClearing(const char* records, std::size_t end) {
  for (std::size_t index = 0; index < end; ++index) {
    const char* record = recordAt(records, index);
    if (anyControlByte(record) && holds(record, kFormFeed)) return index;
  }
  return end;
}

std::uint64_t portableBells(const char* records, std::size_t begin, std::size_t end) {
  std::uint64_t bells = 0;
  for (std::size_t index = begin; index < end; ++index) {
    const char* record = recordAt(records, index);
    if (anyControlByte(record)) bells += countOf(record, kBell);
  }
  return bells;
}

#if QUARRYMARK_USE_SSE2
// ---- SSE2: a record is four vectors of sixteen bytes ----

struct Sse2Record {
  __m128i part[4];

  explicit Sse2Record(const char* record) {
    // The unaligned load lets a record start at any address.
    for (int i = 0; i < 4; ++i)
      part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record) + i);
  }

  bool anyControlByte() const {
    const __m128i smallest =
        _mm_min_epu8(_mm_min_epu8(part[0], part[1]), _mm_min_epu8(part[2], part[3]));
    const __m128i below =
        _mm_cmpeq_epi8(_mm_min_epu8(smallest, _mm_set1_epi8(kLastControl)), smallest);
    return _mm_movemask_epi8(below) != 0;
  }

  // Bit i of the result for each byte i of the record equal to `byte`.
  std::uint64_t bytesEqualTo(char byte) const {
    const __m128i wanted = _mm_set1_epi8(byte);
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      const auto mask = static_cast<std::uint64_t>(
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(part[i], wanted))));
      // Each vector supplies 16 bits, so a match at byte 3 of part 2 becomes bit 35, the byte's
      // index in the record.
      bits |= mask << (16 * i);
    }
    return bits;
  }

  // The four bytes that take the cursor off the bottom row are two pairs of neighbours.
  static_assert(kFormFeed == kHome + 1 && kCursorUp == kCursorLeft + 1);
  bool leavesBottomRow() const {
    __m128i leaving = _mm_setzero_si128();
    for (const __m128i bytes : part) {
      const __m128i fromHome = _mm_sub_epi8(bytes, _mm_set1_epi8(kHome));
      const __m128i fromLeft = _mm_sub_epi8(bytes, _mm_set1_epi8(kCursorLeft));
      const __m128i one = _mm_set1_epi8(1);
      leaving = _mm_or_si128(leaving, _mm_cmpeq_epi8(_mm_min_epu8(fromHome, one), fromHome));
      leaving = _mm_or_si128(leaving, _mm_cmpeq_epi8(_mm_min_epu8(fromLeft, one), fromLeft));
    }
    return _mm_movemask_epi8(leaving) != 0;
  }
};

BottomRowStretch sse2Stretch(const char* records, std::size_t end) {
  BottomRowStretch stretch{end, 0};
  for (; stretch.begin > 0; --stretch.begin) {
    const Sse2Record record(recordAt(records, stretch.begin - 1));
    if (!record.anyControlByte()) continue;
    if (record.leavesBottomRow()) break;
    stretch.bells += static_cast<std::uint64_t>(__builtin_popcountll(record.bytesEqualTo(kBell)));
  }
  return stretch;
}

std::size_t sse2FirstClearing(const char* records, std::size_t end) {
  for (std::size_t index = 0; index < end; ++index) {
    const Sse2Record record(recordAt(records, index));
    if (record.anyControlByte() && record.bytesEqualTo(kFormFeed) != 0) return index;
  }
  return end;
}

std::uint64_t sse2Bells(const char* records, std::size_t begin, std::size_t end) {
  std::uint64_t bells = 0;
  for (std::size_t index = begin; index < end; ++index) {
    const Sse2Record record(recordAt(records, index));
    if (record.anyControlByte()) {
      bells += static_cast<std::uint64_t>(__builtin_popcountll(record.bytesEqualTo(kBell)));
    }
  }
  return bells;
}
#endif

#if QUARRYMARK_USE_AVX2
// ---- AVX2: a record is two vectors of 32 bytes ----

// The class bits of the bytes a stretch looks at, each the bytes of one row of sixteen (one value
// of the high four bits), so that a byte has a bit exactly when both its halves have it.
constexpr char kBellBit = 1;
constexpr char kLeavesFromFirstRow = 2;   // home and form feed
constexpr char kLeavesFromSecondRow = 4;  // cursor left and cursor up

struct ClassTables {
  std::array<char, 16> byLow{};
  std::array<char, 16> byHigh{};

  constexpr void add(char byte, char bit) {
    char& low = byLow[static_cast<std::size_t>(byte & 0x0F)];
    char& high = byHigh[static_cast<std::size_t>(byte >> 4)];
    low = static_cast<char>(low | bit);
    high = static_cast<char>(high | bit);
  }
  constexpr char classOf(unsigned byte) const {
    return static_cast<char>(byLow[byte & 0x0F] & byHigh[byte >> 4]);
  }
};

constexpr ClassTables kClassTables = [] {
  ClassTables tables;
  tables.add(kBell, kBellBit);
  tables.add(kHome, kLeavesFromFirstRow);
  tables.add(kFormFeed, kLeavesFromFirstRow);
  tables.add(kCursorLeft, kLeavesFromSecondRow);
  tables.add(kCursorUp, kLeavesFromSecondRow);
  return tables;
}();

static_assert(
    [] {
      for (unsigned byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool leaves = leavesBottomRow(c);
        const char wanted = static_cast<char>((c == kBell ? kBellBit : 0) |
                                              (leaves && byte < 16 ? kLeavesFromFirstRow : 0) |
                                              (leaves && byte >= 16 ? kLeavesFromSecondRow : 0));
        if (kClassTables.classOf(byte) != wanted) return false;
      }
      return true;
    }(),
    "each class bit stands for its bytes and no other");

struct Avx2Record {
  __m256i low;
  __m256i high;

  QUARRYMARK_AVX2_FUNCTION explicit Avx2Record(const char* record)
      : low(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(record))),
        high(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(record) + 1)) {}

  QUARRYMARK_AVX2_FUNCTION bool anyControlByte() const {
    const __m256i smallest = _mm256_min_epu8(low, high);
    const __m256i below =
        _mm256_cmpeq_epi8(_mm256_min_epu8(smallest, _mm256_set1_epi8(kLastControl)), smallest);
    return _mm256_movemask_epi8(below) != 0;
  }

  QUARRYMARK_AVX2_FUNCTION std::uint64_t bytesEqualTo(char byte) const {
    const __m256i wanted = _mm256_set1_epi8(byte);
    // The mask goes through a 32-bit unsigned type because a match in byte 31 makes the int
    // negative; widening that directly would set all the upper 32 bits.
    const auto lowBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)));
    const auto highBits =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)));
    return lowBits | static_cast<std::uint64_t>(highBits) << 32;
  }

  // For each byte, kBellBit when it is a bell, a bit of kLeaves when it takes the cursor off the
  // bottom row, nothing for any other byte: the byte's low four bits pick the bits it may have
  // (byLow), its high four the bits it has with them (byHigh).
  static constexpr char kLeaves = kLeavesFromFirstRow | kLeavesFromSecondRow;
  QUARRYMARK_AVX2_FUNCTION static __m256i inBothLanes(const std::array<char, 16>& table) {
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
  }
  QUARRYMARK_AVX2_FUNCTION static __m256i classOf(__m256i bytes) {
    const __m256i byLow = inBothLanes(kClassTables.byLow);
    const __m256i byHigh = inBothLanes(kClassTables.byHigh);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i low = _mm256_shuffle_epi8(byLow, _mm256_and_si256(bytes, nibble));
    const __m256i high =
        _mm256_shuffle_epi8(byHigh, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    return _mm256_and_si256(low, high);
  }
};

QUARRYMARK_AVX2_FUNCTION BottomRowStretch avx2Stretch(const char* records, std::size_t end) {
  BottomRowStretch stretch{end, 0};
  for (; stretch.begin > 0; --stretch.begin) {
    const Avx2Record record(recordAt(records, stretch.begin - 1));
    if (!record.anyControlByte()) continue;
    const __m256i lowClass = Avx2Record::classOf(record.low);
    const __m256i highClass = Avx2Record::classOf(record.high);
    const __m256i any = _mm256_or_si256(lowClass, highClass);
    if (_mm256_testz_si256(any, any)) continue;  // CR, LF, tabs, NULs and the like
    if (!_mm256_testz_si256(any, _mm256_set1_epi8(Avx2Record::kLeaves))) break;
    // The bell bit moved up to where movemask takes it.
    static_assert(kBellBit == 1);
    const auto lowBells =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(lowClass, 7)));
    const auto highBells =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(highClass, 7)));
    stretch.bells += static_cast<std::uint64_t>(
        __builtin_popcountll(lowBells | static_cast<std::uint64_t>(highBells) << 32));
  }
  return stretch;
}

QUARRYMARK_AVX2_FUNCTION std::size_t avx2FirstClearing(const char* records, std::size_t end) {
  for (std::size_t index = 0; index < end; ++index) {
    const Avx2Record record(recordAt(records, index));
    if (record.anyControlByte() && record.bytesEqualTo(kFormFeed) != 0) return index;
  }
  return end;
}

QUARRYMARK_AVX2_FUNCTION std::uint64_t avx2Bells(const char* records, std::size_t begin,
                                                 std::size_t end) {
  std::uint64_t bells = 0;
  for (std::size_t index = begin; index < end; ++index) {
    const Avx2Record record(recordAt(records, index));
    if (record.anyControlByte()) {
      bells += static_cast<std::uint64_t>(__builtin_popcountll(record.bytesEqualTo(kBell)));
    }
  }
  return bells;
}
#endif

}  // namespace

// The level is not checked against the processor here, so the caller must pass one that it
// supports.
BottomRowStretch stretchOnBottomRow(const char* records, std::size_t end, simd::Level level) {
  switch (level) {
#if QUARRYMARK_USE_AVX2
    case simd::Level::avx2:
      return avx2Stretch(records, end);
#endif
#if QUARRYMARK_USE_SSE2
    case simd::Level::sse2:
      return sse2Stretch(records, end);
#endif
    // Also taken for a level whose version is not compiled in: avx2 without its code goes to the
    // portable scan, even where the SSE2 one exists.
    default:
      return portableStretch(records, end);
  }
}

std::size_t firstClearingRecord(const char* records, std::size_t end, simd::Level level) {
  switch (level) {
#if QUARRYMARK_USE_AVX2
    case simd::Level::avx2:
      return avx2FirstClearing(records, end);
#endif
#if QUARRYMARK_USE_SSE2
    case simd::Level::sse2:
      return sse2FirstClearing(records, end);
#endif
    default:
      return portableFirstClearing(records, end);
  }
}

// With begin equal to end no record is read and the count is 0.
std::uint64_t bellsIn(const char* records, std::size_t begin, std::size_t end, simd::Level level) {
  switch (level) {
#if QUARRYMARK_USE_AVX2
    case simd::Level::avx2:
      return avx2Bells(records, begin, end);
#endif
#if QUARRYMARK_USE_SSE2
    case simd::Level::sse2:
      return sse2Bells(records, begin, end);
#endif
    default:
      return portableBells(records, begin, end);
  }
}

}  // namespace qm
