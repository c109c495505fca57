#include "app/Logon.h"

#include <cstdio>

#include "app/DigitText.h"
#include "app/RecordText.h"

namespace qm {
namespace {

bool digitAt(std::string_view text, std::size_t at) {
  return at < text.size() && isDigit(text[at]);
}

// Whether `length` bytes at `at` stand alone: no digit just before or just after them.
bool standsAlone(std::string_view text, std::size_t at, std::size_t length) {
  return (at == 0 || !isDigit(text[at - 1])) && !digitAt(text, at + length);
}

// A date that begins at `at`, and its length in bytes.
struct FoundDate {
  CalendarDate date;
  std::size_t length = 0;
};

std::optional<FoundDate> dateAt(std::string_view text, std::size_t at) {
  for (const std::size_t length : {std::size_t{8}, std::size_t{10}}) {
    if (at + length > text.size() || !standsAlone(text, at, length)) continue;
    if (const auto date = parseCalendarDate(text.substr(at, length))) {
      if (length == 8 || text[at + 2] == '-') return FoundDate{*date, length};
    }
  }
  return std::nullopt;
}

std::optional<ClockTime> timeAt(std::string_view text, std::size_t at) {
  constexpr std::size_t kLength = 5;
  if (at + kLength > text.size() || text[at + 2] != ':' || !standsAlone(text, at, kLength)) {
    return std::nullopt;
  }
  const auto hour = digitsValue(text.substr(at, 2));
  const auto minute = digitsValue(text.substr(at + 3, 2));
  if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
  return ClockTime{*hour, *minute};
}

std::string_view nameIn(std::string_view text) {
  const std::size_t gap = text.find("  ");
  return gap == std::string_view::npos ? text : text.substr(0, gap);
}

}  // namespace

std::string ClockTime::text() const {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d:%02d", hour, minute);
  return digits;
}

LogonFacts readLogon(std::string_view record) {
  const std::string_view text = trimmedRecordText(record);
  LogonFacts facts{.name = nameIn(text), .date = std::nullopt, .time = std::nullopt};
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto found = dateAt(text, at);
    if (!found) continue;
    facts.date = found->date;
    for (std::size_t after = at + found->length; after < text.size(); ++after) {
      if ((facts.time = timeAt(text, after))) break;
    }
    break;
  }
  return facts;
}

}  // namespace qm
