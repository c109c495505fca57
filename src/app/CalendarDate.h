#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace qm {

// A day of the calendar, as a logon record dates a call and as a user names a day.
struct CalendarDate {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
  friend bool operator<(const CalendarDate& a, const CalendarDate& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
  }
  friend bool operator<=(const CalendarDate& a, const CalendarDate& b) { return !(b < a); }

  // YYYY-MM-DD.
  std::string iso() const;
  // The day as one number (YYYYMMDD) that orders as the days do, for filters that compare many.
  constexpr int key() const { return year * 10000 + month * 100 + day; }
  static constexpr CalendarDate ofKey(int key) { return {key / 10000, key / 100 % 100, key % 100}; }
};

// Whether the year, month and day name a day that exists (the Gregorian calendar). Inline: the
// date filters ask it of every logon record.
inline bool isCalendarDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  if (day <= 28) return true;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && leap ? 29 : kDays[month - 1]);
}

// The year of a two-digit year as the host writes it: 80-99 are 1980-1999, 00-79 2000-2079.
inline int yearOfTwoDigits(int twoDigits) {
  return twoDigits >= 80 ? 1900 + twoDigits : 2000 + twoDigits;
}

// A date given by a user: YYYY-MM-DD, or as the host writes dates, MM-DD-YY (or MM-DD-YYYY).
// None when the text is not one of these forms or names no day that exists.
std::optional<CalendarDate> parseCalendarDate(std::string_view text);

}  // namespace qm
