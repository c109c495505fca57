#include "app/CalendarDate.h"

#include <cstdio>

#include "app/DigitText.h"

namespace qm {
namespace {

std::optional<CalendarDate> dateIfItExists(int year, int month, int day) {
  if (!isCalendarDate(year, month, day)) return std::nullopt;
  return CalendarDate{year, month, day};
}

// YYYY-MM-DD.
std::optional<CalendarDate> parseIsoForm(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = digitsValue(text.substr(0, 4));
  const auto month = digitsValue(text.substr(5, 2));
  const auto day = digitsValue(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  return dateIfItExists(*year, *month, *day);
}

// MM-DD-YY or MM-DD-YYYY.
std::optional<CalendarDate> parseHostForm(std::string_view text) {
  if ((text.size() != 8 && text.size() != 10) || text[2] != '-' || text[5] != '-') {
    return std::nullopt;
  }
  const auto month = digitsValue(text.substr(0, 2));
  const auto day = digitsValue(text.substr(3, 2));
  const auto year = digitsValue(text.substr(6));
  if (!month || !day || !year) return std::nullopt;
  return dateIfItExists(text.size() == 8 ? yearOfTwoDigits(*year) : *year, *month, *day);
}

}  // namespace

std::string CalendarDate::iso() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::optional<CalendarDate> parseCalendarDate(std::string_view text) {
  if (auto date = parseIsoForm(text)) return date;
  return parseHostForm(text);
}

}  // namespace qm
