#include "app/Logon.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/DigitText.h"
#include "app/RecordText.h"
#include "console/Simd.h"

#if QUARRYMARK_USE_SSE2
#include <emmintrin.h>
#endif

namespace qm {
namespace {

// Where the bytes that matter to a logon's facts stand in its text (at most 64 bytes): bit i of
// each mask for byte i.
struct ByteMasks {
  std::uint64_t digit = 0;
  std::uint64_t dash = 0;
  std::uint64_t colon = 0;
  std::uint64_t blank = 0;
};

#if QUARRYMARK_USE_SSE2

std::uint64_t maskOf(__m128i matches, std::size_t quarter) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(matches))} << (quarter * 16);
}

// 64 bytes, 16 at a time.
ByteMasks masksOf64(const char* bytes) {
  ByteMasks masks;
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + quarter * 16));
    const __m128i fromZero = _mm_sub_epi8(chunk, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    masks.digit |= maskOf(digits, quarter);
    masks.dash |= maskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('-')), quarter);
    masks.colon |= maskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(':')), quarter);
    masks.blank |= maskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' ')), quarter);
  }
  return masks;
}

#else

ByteMasks masksOf64(const char* bytes) {
  ByteMasks masks;
  for (std::size_t at = 0; at < 64; ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    masks.digit |= std::uint64_t{static_cast<unsigned char>(byte - '0') < 10} << at;
    masks.dash |= std::uint64_t{byte == '-'} << at;
    masks.colon |= std::uint64_t{byte == ':'} << at;
    masks.blank |= std::uint64_t{byte == ' '} << at;
  }
  return masks;
}

#endif

// The masks of `text`, at most 64 bytes; nothing is set past its end.
ByteMasks masksOf(std::string_view text) {
  char padded[64] = {};
  const char* bytes = text.data();
  if (text.size() < 64) {
    std::memcpy(padded, text.data(), text.size());
    bytes = padded;
  }
  ByteMasks masks = masksOf64(bytes);
  if (text.size() < 64) {
    const std::uint64_t inText = (std::uint64_t{1} << text.size()) - 1;
    masks.digit &= inText;
    masks.dash &= inText;
    masks.colon &= inText;
    masks.blank &= inText;
  }
  return masks;
}

// Where the dashes of `text` (at most 64 bytes) stand: bit i for byte i.
std::uint64_t dashesIn(std::string_view text) {
#if QUARRYMARK_USE_SSE2
  if (text.size() == 64) {
    std::uint64_t dashes = 0;
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
      const __m128i chunk =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + quarter * 16));
      dashes |= maskOf(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('-')), quarter);
    }
    return dashes;
  }
#endif
  std::uint64_t dashes = 0;
  for (std::size_t at = 0; at < text.size(); ++at)
    dashes |= std::uint64_t{text[at] == '-'} << at;
  return dashes;
}

int twoDigits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The positions where a run of `length` bytes begins that has no digit just before it nor just
// after it.
std::uint64_t standingAlone(const ByteMasks& masks, std::size_t length) {
  return ~(masks.digit << 1) & ~(masks.digit >> length);
}

// Where each MM-DD-YY, MM-DD-YYYY and HH:MM that stands alone begins.
std::uint64_t shortDates(const ByteMasks& m) {
  const std::uint64_t d = m.digit;
  return d & d >> 1 & m.dash >> 2 & d >> 3 & d >> 4 & m.dash >> 5 & d >> 6 & d >> 7 &
         standingAlone(m, 8);
}
std::uint64_t longDates(const ByteMasks& m) {
  const std::uint64_t d = m.digit;
  return d & d >> 1 & m.dash >> 2 & d >> 3 & d >> 4 & m.dash >> 5 & d >> 6 & d >> 7 & d >> 8 &
         d >> 9 & standingAlone(m, 10);
}
std::uint64_t times(const ByteMasks& m) {
  const std::uint64_t d = m.digit;
  return d & d >> 1 & m.colon >> 2 & d >> 3 & d >> 4 & standingAlone(m, 5);
}

// A date and where it begins and ends.
struct FoundDate {
  CalendarDate date;
  std::size_t start = 0;
  std::size_t end = 0;
};

std::optional<FoundDate> firstDate(std::string_view text, const ByteMasks& masks) {
  const std::uint64_t shortForm = shortDates(masks);
  const std::uint64_t longForm = longDates(masks);
  for (std::uint64_t starts = shortForm | longForm; starts != 0; starts &= starts - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(starts));
    const bool isShort = (shortForm >> at & 1) != 0;
    const int month = twoDigits(text, at);
    const int day = twoDigits(text, at + 3);
    const int year = isShort ? yearOfTwoDigits(twoDigits(text, at + 6))
                             : twoDigits(text, at + 6) * 100 + twoDigits(text, at + 8);
    if (isCalendarDate(year, month, day)) {
      return FoundDate{{year, month, day}, at, at + (isShort ? 8 : 10)};
    }
  }
  return std::nullopt;
}

std::optional<ClockTime> firstTime(std::string_view text, const ByteMasks& masks,
                                   std::size_t from) {
  if (from >= 64) return std::nullopt;
  for (std::uint64_t starts = times(masks) & (~std::uint64_t{0} << from); starts != 0;
       starts &= starts - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(starts));
    const int hour = twoDigits(text, at);
    const int minute = twoDigits(text, at + 3);
    if (hour <= 23 && minute <= 59) return ClockTime{hour, minute};
  }
  return std::nullopt;
}

std::string_view nameIn(std::string_view text, const ByteMasks& masks) {
  const std::uint64_t blankPairs = masks.blank & (masks.blank >> 1);
  if (blankPairs == 0) return text;
  return text.substr(0, static_cast<std::size_t>(std::countr_zero(blankPairs)));
}

}  // namespace

std::string ClockTime::text() const {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d:%02d", hour, minute);
  return digits;
}

std::optional<CalendarDate> logonDate(std::string_view record) {
  const std::string_view text = record.substr(0, 64);
  const auto found = firstDate(text, masksOf(text));
  return found ? std::optional(found->date) : std::nullopt;
}

int LogonDates::keyOf(std::string_view record) {
  const std::string_view text = record.substr(0, 64);
  const std::size_t at = column_;
  if (at + 8 > text.size()) return keyReadOf(text);
  const char* bytes = text.data();
  const auto digit = [&](std::size_t i) { return i < text.size() && isDigit(bytes[i]); };
  // A date at the column is the first date when its first dash is the text's first: every date
  // has a dash two bytes on from its start.
  if ((at > 0 && digit(at - 1)) || digit(at + 8) ||
      (dashesIn(text) & ((std::uint64_t{1} << (at + 2)) - 1)) != 0) {
    return keyReadOf(text);
  }
  std::uint64_t eight = 0;
  std::memcpy(&eight, bytes + at, 8);
  if (lastKey_ != 0 && eight == lastBytes_) return lastKey_;  // the calls of one day
  if (bytes[at + 2] == '-' && bytes[at + 5] == '-' && digit(at) && digit(at + 1) && digit(at + 3) &&
      digit(at + 4) && digit(at + 6) && digit(at + 7)) {
    const int month = twoDigits(text, at);
    const int day = twoDigits(text, at + 3);
    const int year = yearOfTwoDigits(twoDigits(text, at + 6));
    // Every month has its first 28 days.
    if (month >= 1 && month <= 12 && day >= 1 && (day <= 28 || isCalendarDate(year, month, day))) {
      lastBytes_ = eight;
      lastKey_ = CalendarDate{year, month, day}.key();
      return lastKey_;
    }
  }
  return keyReadOf(text);
}

// The text read whole: where its first date stands is remembered.
int LogonDates::keyReadOf(std::string_view text) {
  const auto found = firstDate(text, masksOf(text));
  if (!found) return 0;
  column_ = found->start;
  return found->date.key();
}

LogonFacts readLogon(std::string_view record) {
  const std::string_view text = trimmedRecordText(record.substr(0, 64));
  const ByteMasks masks = masksOf(text);
  LogonFacts facts{.name = nameIn(text, masks), .date = std::nullopt, .time = std::nullopt};
  if (const auto found = firstDate(text, masks)) {
    facts.date = found->date;
    facts.time = firstTime(text, masks, found->end);
  }
  return facts;
}

}  // namespace qm
