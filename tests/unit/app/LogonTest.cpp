#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "CaseName.h"
#include "app/CalendarDate.h"
#include "app/Logon.h"
#include "app/RecordText.h"

namespace qm {
namespace {

std::string padded(std::string text) {
  text.resize(64, ' ');
  return text;
}

TEST(Logon, ARecordBeginsASessionWhenItsFirstByteIsNeitherABlankNorNul) {
  EXPECT_TRUE(isLogonRecord(padded("JUDY MEYER")));
  EXPECT_TRUE(isLogonRecord(padded("\x01 control first")));
  EXPECT_TRUE(isLogonRecord(padded("\xDB block first")));
  EXPECT_FALSE(isLogonRecord(padded("     Downloaded X.ZIP")));
  EXPECT_FALSE(isLogonRecord(std::string(64, '\0')));
  EXPECT_FALSE(isLogonRecord(""));
}

struct LogonCase {
  const char* name;
  std::string record;
  std::string callerName;
  std::optional<std::string> date;  // YYYY-MM-DD
  std::optional<std::string> time;  // HH:MM
};

class ReadLogon : public testing::TestWithParam<LogonCase> {};

TEST_P(ReadLogon, FindsTheNameDateAndTime) {
  const LogonCase& c = GetParam();
  const LogonFacts facts = readLogon(c.record);
  EXPECT_EQ(facts.name, c.callerName);
  EXPECT_EQ(facts.date ? std::optional(facts.date->iso()) : std::nullopt, c.date);
  EXPECT_EQ(facts.time ? std::optional(facts.time->text()) : std::nullopt, c.time);
  EXPECT_EQ(logonDate(c.record), facts.date);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLogon,
    testing::Values(
        LogonCase{"HostLayout",
                  padded("JUDY MEYER            MEMPHIS, TN       03-20-87 08:05   300"),
                  "JUDY MEYER", "1987-03-20", "08:05"},
        LogonCase{"FourDigitYear", padded("ANN  TYLER, TX 03-19-1987 12:42"), "ANN", "1987-03-19",
                  "12:42"},
        LogonCase{"YearsFrom00To79AreThe2000s", padded("BOB  12-31-79 23:59"), "BOB", "2079-12-31",
                  "23:59"},
        LogonCase{"YearsFrom80To99AreThe1900s", padded("BOB  01-01-80 00:00"), "BOB", "1980-01-01",
                  "00:00"},
        LogonCase{"NoDateNoTime", padded("SYSOP LOCAL LOGON  at 08:05"), "SYSOP LOCAL LOGON",
                  std::nullopt, std::nullopt},
        LogonCase{"ATimeBeforeTheDateIsNotItsTime", padded("X  08:05 03-20-87"), "X", "1987-03-20",
                  std::nullopt},
        LogonCase{"ADayThatDoesNotExistIsNoDate", padded("X  02-30-87 08:05 then 02-29-88 09:10"),
                  "X", "1988-02-29", "09:10"},
        LogonCase{"DigitsAroundADateAreNoDate",
                  padded("X  103-20-87 03-20-871 ok 04-01-87 7:05 11:30"), "X", "1987-04-01",
                  "11:30"},
        LogonCase{"AnImpossibleTimeIsSkipped", padded("X  03-20-87 25:00 12:60 12:59"), "X",
                  "1987-03-20", "12:59"},
        LogonCase{"NoRunOfTwoBlanksNamesTheWholeText", padded("ZED 03-20-87"), "ZED 03-20-87",
                  "1987-03-20", std::nullopt},
        LogonCase{"AFinalCrLfIsNoPartOfTheName", std::string("ZED") + std::string(59, ' ') + "\r\n",
                  "ZED", std::nullopt, std::nullopt},
        LogonCase{"APartialRecord", "AL  03-20-87 08", "AL", "1987-03-20", std::nullopt},
        LogonCase{"DatesAtBothEndsOfTheRecord", "03-20-87" + std::string(48, ' ') + "04-01-87",
                  "03-20-87", "1987-03-20", std::nullopt},
        LogonCase{"NulsFillTheRecord", std::string("ZED\0\0\0", 6) + std::string(58, '\0'), "ZED",
                  std::nullopt, std::nullopt}),
    test::CaseName());

// The rules read a byte at a time, for records of digits, dashes, colons and blanks, where dates
// and times crowd each other and stand at every place.
class ByteByByteReader {
public:
  explicit ByteByByteReader(std::string_view record) : text_(trimmedRecordText(record)) {}

  LogonFacts read() const {
    LogonFacts facts;
    const std::size_t gap = text_.find("  ");
    facts.name = gap == std::string_view::npos ? text_ : text_.substr(0, gap);
    for (std::size_t at = 0; at < text_.size() && !facts.date; ++at) {
      facts.date = dateAt(at, "dd-dd-dd");
      if (!facts.date) facts.date = dateAt(at, "dd-dd-dddd");
      if (facts.date) facts.time = firstTimeFrom(at + 8);
    }
    return facts;
  }

private:
  bool digit(std::size_t at) const {
    return at < text_.size() && text_[at] >= '0' && text_[at] <= '9';
  }
  int two(std::size_t at) const { return (text_[at] - '0') * 10 + (text_[at + 1] - '0'); }

  bool shaped(std::size_t at, std::string_view shape) const {
    if (at + shape.size() > text_.size() || (at > 0 && digit(at - 1))) return false;
    if (digit(at + shape.size())) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (shape[i] == 'd' ? !digit(at + i) : text_[at + i] != shape[i]) return false;
    }
    return true;
  }

  std::optional<CalendarDate> dateAt(std::size_t at, std::string_view shape) const {
    if (!shaped(at, shape)) return std::nullopt;
    const int year =
        shape.size() == 8 ? yearOfTwoDigits(two(at + 6)) : two(at + 6) * 100 + two(at + 8);
    if (!isCalendarDate(year, two(at), two(at + 3))) return std::nullopt;
    return CalendarDate{year, two(at), two(at + 3)};
  }

  // From the end of a short date: a long one's last two digits cannot begin a time.
  std::optional<ClockTime> firstTimeFrom(std::size_t from) const {
    for (std::size_t at = from; at < text_.size(); ++at) {
      if (shaped(at, "dd:dd") && two(at) <= 23 && two(at + 3) <= 59) {
        return ClockTime{two(at), two(at + 3)};
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
};

TEST(Logon, ReadsWhatReadingByteByByteReads) {
  std::mt19937 random(20);
  const std::string_view alphabet = "0123456789012-:  A";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(1, 64);
  for (int trial = 0; trial < 20000; ++trial) {
    std::string record(length(random), ' ');
    for (char& c : record)
      c = alphabet[pick(random)];
    const LogonFacts fast = readLogon(record);
    const LogonFacts plain = ByteByByteReader(record).read();
    ASSERT_EQ(fast.name, plain.name) << record;
    ASSERT_EQ(fast.date, plain.date) << record;
    ASSERT_EQ(fast.time, plain.time) << record;
  }
}

// The dates of a log's logon records read one after the other, their columns changing now and
// then, as logonDate reads each.
TEST(Logon, DatesReadInTurnAreTheDatesOfEachRecord) {
  std::mt19937 random(21);
  const std::string_view alphabet = "0123456789012-:  A";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(1, 64);
  std::uniform_int_distribution<int> percent(0, 99);
  const std::string dates[] = {"03-20-87", "02-29-88", "02-30-87", "12-31-1999", "1-20-87"};
  std::uniform_int_distribution<std::size_t> whichDate(0, std::size(dates) - 1);
  std::uniform_int_distribution<std::size_t> column(0, 60);
  LogonDates reader;
  std::size_t at = 41;
  for (int trial = 0; trial < 50000; ++trial) {
    std::string record = padded("CALLER NAME           CITY, ST");
    if (percent(random) < 10) at = column(random);
    const std::string& date = dates[whichDate(random)];
    record.replace(std::min(at, 64 - date.size()), date.size(), date);
    // Now and then a byte anywhere changes: a digit, a dash, a colon.
    for (int n = percent(random) < 30 ? 3 : 0; n > 0; --n)
      record[column(random)] = alphabet[pick(random)];
    if (percent(random) < 5) record.resize(length(random));
    ASSERT_EQ(reader.dateOf(record), logonDate(record)) << record;
  }
}

TEST(CalendarDate, ParsesTheFormsAUserTypes) {
  EXPECT_EQ(parseCalendarDate("1987-03-20"), (CalendarDate{1987, 3, 20}));
  EXPECT_EQ(parseCalendarDate("03-20-87"), (CalendarDate{1987, 3, 20}));
  EXPECT_EQ(parseCalendarDate("03-20-1987"), (CalendarDate{1987, 3, 20}));
  EXPECT_EQ(parseCalendarDate("01-02-03"), (CalendarDate{2003, 1, 2}));
  EXPECT_EQ(parseCalendarDate("2000-02-29"), (CalendarDate{2000, 2, 29}));
  for (const char* wrong : {"", "1987-3-20", "1987-02-29", "1900-02-29", "13-01-87", "00-10-87",
                            "03/20/87", "03-20-87 ", "1987-03-20x", "+987-03-20", "yesterday"}) {
    EXPECT_EQ(parseCalendarDate(wrong), std::nullopt) << wrong;
  }
}

TEST(CalendarDate, OrdersByDayAndWritesIso) {
  EXPECT_LT((CalendarDate{1987, 12, 31}), (CalendarDate{1988, 1, 1}));
  EXPECT_LT((CalendarDate{1987, 3, 9}), (CalendarDate{1987, 3, 10}));
  EXPECT_EQ((CalendarDate{987, 3, 9}).iso(), "0987-03-09");
}

TEST(RecordText, DropsTheFillAndAFinalCrLf) {
  EXPECT_EQ(trimmedRecordText(padded("  text  x")), "  text  x");
  EXPECT_EQ(trimmedRecordText(std::string("text  \r\n", 8)), "text");
  EXPECT_EQ(trimmedRecordText(std::string("text\r\n\0\0", 8)), "text");
  EXPECT_EQ(trimmedRecordText(std::string("text\r\n\r\n", 8)), "text\r\n");
  EXPECT_EQ(trimmedRecordText(std::string("text\n", 5)), "text\n");
  EXPECT_EQ(trimmedRecordText(std::string(64, '\0')), "");
}

}  // namespace
}  // namespace qm
