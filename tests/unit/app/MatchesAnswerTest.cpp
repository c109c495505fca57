#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AnswerRuns.h"
#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "app/AnswerOutcome.h"
#include "app/AnswerReport.h"
#include "app/RecordReader.h"
#include "codec/Cp437.h"

namespace qm {
namespace {

using test::record;

using test::AnswerRun;

// --find as the tests ask it.
struct Find {
  std::string text;  // matched as it is; empty matches every record
  bool ignoreCase = false;
  bool json = false;
};

AnswerRequest requestOf(const Find& find, bool utf8) {
  AnswerRequest request;
  request.findText = find.text;
  request.ignoreCase = find.ignoreCase;
  request.json = find.json;
  request.encoding = utf8 ? TextEncoding::utf8 : TextEncoding::singleByte;
  return request;
}

AnswerRun find(const std::string& log, const Find& request, bool utf8 = true,
               test::FakeFileSystem* fileSystem = nullptr) {
  test::FakeFileSystem own;
  test::FakeFileSystem& files = fileSystem != nullptr ? *fileSystem : own;
  files.callers().bytes = log;
  return test::runAnswers(files, requestOf(request, utf8));
}

using Messages = std::vector<std::string>;

// The (match, logon) record numbers of a report for people, 0 for no logon; a match that is its
// own logon record ("both") is one line.
std::vector<std::pair<long, long>> pairsOf(const std::string& report) {
  std::vector<std::pair<long, long>> pairs;
  std::size_t at = 0;
  while (at < report.size()) {
    const std::size_t matchEnd = report.find('\n', at);
    long match = 0;
    long logon = 0;
    if (std::sscanf(report.c_str() + at, "both %ld", &match) == 1) {
      pairs.emplace_back(match, match);
      at = matchEnd + 1;
      continue;
    }
    const std::size_t logonEnd = report.find('\n', matchEnd + 1);
    EXPECT_EQ(std::sscanf(report.c_str() + at, "match %ld", &match), 1);
    std::sscanf(report.c_str() + matchEnd + 1, "logon %ld", &logon);
    pairs.emplace_back(match, logon);
    at = logonEnd + 1;
  }
  return pairs;
}

struct LogonCase {
  const char* what;
  std::vector<std::string> records;  // padded to 64 bytes but the last when `partialLast`
  bool partialLast;
  std::string text;
  bool ignoreCase;
  std::vector<std::pair<long, long>> expected;  // newest first
};

TEST(MatchesAnswer, NamesTheLogonRecordOfEachMatchsSession) {
  const LogonCase cases[] = {
      {"a match in an activity line",
       {"ALICE ARDEN  AUSTIN, TX", "     Uploaded   X.ZIP", "     Logged off"},
       false,
       "X.ZIP",
       false,
       {{2, 1}}},
      {"a match that is itself a logon record",
       {"ALICE ARDEN", "     Downloaded A.ZIP", "X.ZIP FAN  BOSTON, MA", "     Logged off"},
       false,
       "X.ZIP",
       false,
       {{3, 3}}},
      {"matches before the first logon record",
       {"     Uploaded   X.ZIP", "     Downloaded X.ZIP", "BOB BAKER", "     Downloaded X.ZIP"},
       false,
       "X.ZIP",
       false,
       {{4, 3}, {2, 0}, {1, 0}}},
      {"a partial last record, matching",
       {"BOB BAKER", "     Uploaded   X.ZIP", "     Downloaded X.ZIP 12"},
       true,
       "X.ZIP",
       false,
       {{3, 1}, {2, 1}}},
      {"a partial last record that is a logon record",
       {"BOB BAKER", "     Uploaded   X.ZIP", "CAROL X.ZIP"},
       true,
       "X.ZIP",
       false,
       {{3, 3}, {2, 1}}},
      {"a logon-looking line that begins with a blank",
       {"DAVE DOE", " CAROL COLE   X.ZIP", "     Downloaded X.ZIP"},
       false,
       "X.ZIP",
       false,
       {{3, 1}, {2, 1}}},
      {"a record that begins with NUL",
       {"EVE EGAN", std::string("\0\0\0\0\0Uploaded   X.ZIP", 21)},
       false,
       "X.ZIP",
       false,
       {{2, 1}}},
      {"sessions one after the other",
       {"ANN", "     Uploaded   X.ZIP", "BEN", "     Downloaded X.ZIP", "     Downloaded X.ZIP"},
       false,
       "X.ZIP",
       false,
       {{5, 3}, {4, 3}, {2, 1}}},
      {"an empty text matches every record",
       {"ANN", "     Logged off", "BEN"},
       false,
       "",
       false,
       {{3, 3}, {2, 1}, {1, 1}}},
      {"the case ignored",
       {"ANN", "     Uploaded   vscan9.exe", "     Downloaded VScan9.EXE"},
       false,
       "VSCAN9.exe",
       true,
       {{3, 1}, {2, 1}}},
      {"the case kept",
       {"ANN", "     Uploaded   vscan9.exe", "     Downloaded VSCAN9.EXE"},
       false,
       "VSCAN9.EXE",
       false,
       {{3, 1}}},
      {"no match", {"ANN", "     Uploaded   A.ZIP"}, false, "X.ZIP", false, {}},
  };
  for (const LogonCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const bool last = i + 1 == c.records.size();
      log += c.partialLast && last ? c.records[i] : record(c.records[i]);
    }
    const AnswerRun run = find(log, {c.text, c.ignoreCase, false});
    EXPECT_EQ(pairsOf(run.output), c.expected) << run.output;
    EXPECT_EQ(run.status,
              c.expected.empty() ? AnswerOutcome::kNothingFound : AnswerOutcome::kFound);
    // A partial last record is answered all the same, and said of.
    const Messages partial{"CALLERS: " + std::to_string(log.size()) +
                           " bytes is not a whole number of 64-byte records"};
    EXPECT_EQ(run.messages, c.partialLast ? partial : Messages{});
  }
}

// Sessions longer than a block, and longer than the matches that can wait in memory: the
// logon record lies blocks below the matches, or there is none.
TEST(MatchesAnswer, LongSessionsKeepTheirLogonRecord) {
  const long kRecords = 3000;
  for (const bool withLogon : {true, false}) {
    SCOPED_TRACE(withLogon ? "logon at record 1" : "no logon record");
    std::vector<std::string> records{record(withLogon ? "ZED ZANE" : "     Logged on")};
    for (long n = 2; n <= kRecords; ++n)
      records.push_back(record("     Downloaded FILE" + std::to_string(n)));
    std::string log;
    for (const std::string& r : records)
      log += r;
    for (const std::string text : {"", "FILE2999", "FILE1"}) {
      std::vector<std::pair<long, long>> expected;
      for (long n = kRecords; n >= 1; --n) {
        if (records[static_cast<std::size_t>(n - 1)].find(text) != std::string::npos)
          expected.emplace_back(n, withLogon ? 1 : 0);
      }
      ASSERT_GT(expected.size(), 0u);
      const AnswerRun run = find(log, {text, false, false});
      EXPECT_EQ(pairsOf(run.output), expected) << "text '" << text << "'";
    }
  }
}

// The host truncating the log (a rotation) at any moment of the scan: the answer is either
// the whole of it, or what was found before and status 2 with the reason, never a silent
// success. The matches are more than can wait in memory for their logon record, which lies far
// below them.
TEST(MatchesAnswer, ALogThatShrinksUnderTheScanIsNeverASilentSuccess) {
  constexpr long kHole = 5 * CallersFile::kBlockRecords;
  constexpr long kMatches = 2000;
  std::string log = record("ALICE ARDEN  AUSTIN, TX");
  log.append(static_cast<std::size_t>(kHole) * kRecordLength, '\0');
  for (long n = 0; n < kMatches; ++n)
    log += record("     Downloaded X.ZIP");
  const long kRecords = 1 + kHole + kMatches;
  std::vector<std::pair<long, long>> whole;
  for (long n = kRecords; n > kHole + 1; --n)
    whole.emplace_back(n, 1);
  ASSERT_EQ(pairsOf(find(log, {"X.ZIP", false, false}).output), whole);

  for (const std::uint64_t shrunk : {std::uint64_t{0}, std::uint64_t{kRecordLength}}) {
    for (int reads = 1; reads <= 12; ++reads) {
      SCOPED_TRACE("truncated to " + std::to_string(shrunk) + " bytes after " +
                   std::to_string(reads) + " reads");
      test::FakeFileSystem files;
      files.beforeEachRead([&files, reads, shrunk](int readsBefore) {
        if (readsBefore == reads) files.callers().bytes.resize(shrunk);
      });
      const AnswerRun run = find(log, {"X.ZIP", false, false}, true, &files);
      const auto pairs = pairsOf(run.output);
      if (run.status == AnswerOutcome::kFound) {
        EXPECT_EQ(pairs, whole);
        continue;
      }
      ASSERT_EQ(run.status, AnswerOutcome::kTrouble) << run.output;
      EXPECT_EQ(run.messages, Messages{"CALLERS: File shrank while it was read"});
      // What was found comes out, newest first: with its logon record where it was read, else
      // none.
      ASSERT_LE(pairs.size(), whole.size());
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].first, whole[i].first);
        EXPECT_TRUE(pairs[i].second == 1 || pairs[i].second == 0) << pairs[i].second;
      }
    }
  }
}

// A read error below a match already found: the match is reported, without the logon record
// that could not be read, before the error.
TEST(MatchesAnswer, AReadErrorBelowAMatchKeepsTheMatch) {
  std::string log = record("ANN ARBOR");
  for (int n = 2; n < 5002; ++n)
    log += record("     Logged on");
  log += record("     Uploaded   X.ZIP");
  test::FakeFileSystem files;
  files.badBytes(100, 101);
  const AnswerRun run = find(log, {"X.ZIP", false, false}, true, &files);
  EXPECT_EQ(run.output,
            "match 5002      Uploaded   X.ZIP\n"
            "logon    - (none)\n");
  EXPECT_EQ(run.status, AnswerOutcome::kTrouble);
  EXPECT_EQ(run.messages, Messages{"CALLERS: Input/output error"});
}

// Output that a person watches (a terminal) gets each answer as soon as it is whole, before the
// rest of the log is read, rather than in pieces of 64 KiB.
TEST(MatchesAnswer, EachAnswerIsWrittenAsSoonAsItIsWholeWhenAskedTo) {
  std::string log;
  for (RecordNumber n = 1; n <= 2 * CallersFile::kBlockRecords; ++n)
    log += record(n % 1000 == 1 ? "BEN BOW" : n % 1000 == 3 ? "     Uploaded X.ZIP" : "     -");
  for (const bool eager : {true, false}) {
    SCOPED_TRACE(eager ? "eager" : "in pieces");
    test::FakeFileSystem files;
    files.callers().bytes = log;
    struct CountingSink : TextSink {
      explicit CountingSink(test::FakeFileSystem& f) : files(f) {}
      bool write(std::string_view text, int&) override {
        writes.emplace_back(text, files.bytesRead());
        return true;
      }
      test::FakeFileSystem& files;
      std::vector<std::pair<std::string, std::uint64_t>> writes;
    } sink(files);
    AnswerRequest request = requestOf({"X.ZIP", false, false}, true);
    request.eager = eager;
    test::RecordedMessages messages;
    EXPECT_EQ(answerLogs(files, request, sink, messages), AnswerOutcome::kFound);
    if (!eager) {
      EXPECT_EQ(sink.writes.size(), 1u);
      continue;
    }
    // Matches 8003, 7003 ... 1003, each with its logon record two records below.
    ASSERT_EQ(sink.writes.size(), 9u);
    for (std::size_t i = 0; i < sink.writes.size(); ++i) {
      const long match = 8003 - 1000 * static_cast<long>(i);
      EXPECT_EQ(pairsOf(sink.writes[i].first),
                (std::vector<std::pair<long, long>>{{match, match - 2}}));
      // Written before the next block was read.
      const std::uint64_t blocksRead = match > CallersFile::kBlockRecords ? 1 : 2;
      EXPECT_EQ(sink.writes[i].second, blocksRead * RecordReader::kBlockBytes) << match;
    }
  }
}

// A file whose length reads 0 though it holds bytes, as the system's generated files do, is
// read to its end.
TEST(MatchesAnswer, ReadsAFileWhoseLengthReadsZeroToItsEnd) {
  test::FakeFileSystem files;
  files.callers().lengthReadsZero = true;
  const AnswerRun run = find(record("ANN") + record("     Uploaded X.ZIP") + "  X.ZIP",
                             {"X.ZIP", false, false}, true, &files);
  EXPECT_EQ(pairsOf(run.output), (std::vector<std::pair<long, long>>{{3, 1}, {2, 1}}));
  EXPECT_EQ(run.status, AnswerOutcome::kFound);
}

TEST(MatchesAnswer, ReportsForPeopleInAlignedColumns) {
  std::string log;
  for (int n = 1; n <= 12; ++n) {
    log += record(n == 3 ? "GLORIA KNIGHT  HOUSTON, TX"
                         : "     Downloaded VSCAN9.EXE  " + std::to_string(n));
  }
  log = record("     Uploaded   VSCAN9.EXE") + log.substr(kRecordLength);
  const AnswerRun run = find(log, {"VSCAN9.EXE  1", false, false});
  EXPECT_EQ(run.output,
            "match 12      Downloaded VSCAN9.EXE  12\n"
            "logon  3 GLORIA KNIGHT  HOUSTON, TX\n"
            "match 11      Downloaded VSCAN9.EXE  11\n"
            "logon  3 GLORIA KNIGHT  HOUSTON, TX\n"
            "match 10      Downloaded VSCAN9.EXE  10\n"
            "logon  3 GLORIA KNIGHT  HOUSTON, TX\n");
  const AnswerRun first = find(log, {"Uploaded", false, false});
  EXPECT_EQ(first.output,
            "match  1      Uploaded   VSCAN9.EXE\n"
            "logon  - (none)\n");
  // A match that is its own logon record is printed once; a final CR LF is no part of the text.
  const AnswerRun own = find(log, {"KNIGHT", false, false});
  EXPECT_EQ(own.output, "both   3 GLORIA KNIGHT  HOUSTON, TX\n");
  const AnswerRun crlf = find(record("ANN ARBOR  X.ZIP\r\n") + record("     Uploaded X.ZIP  \r\n"),
                              {"X.ZIP", false, false});
  EXPECT_EQ(crlf.output,
            "match 2      Uploaded X.ZIP\n"
            "logon 1 ANN ARBOR  X.ZIP\n"
            "both  1 ANN ARBOR  X.ZIP\n");
}

TEST(MatchesAnswer, SaysThatATextLongerThanARecordMatchesNothing) {
  const std::string log = record("ANN") + record("     Uploaded X.ZIP");
  const AnswerRun longText = find(log, {std::string(65, 'X'), false, false});
  EXPECT_EQ(longText.status, AnswerOutcome::kNothingFound);
  EXPECT_EQ(
      longText.messages,
      Messages{
          "the text to find is 65 bytes, longer than a record (64 bytes): it matches nothing"});
  EXPECT_EQ(find(log, {std::string(64, 'X'), false, false}).messages, Messages{});
}

TEST(MatchesAnswer, ReportsInJsonLines) {
  const std::string log = record("GLORIA \"G\" KNIGHT") + record("     Uploaded   A\\B.ZIP\t") +
                          record("     Uploaded") + "  A\\B.ZIP \x81\x01";
  const AnswerRun run = find(log, {"A\\B", false, true});
  // Each object names its log; the logon record gains what it says of the call, here only the
  // caller's name (no date, so no time).
  EXPECT_EQ(run.output,
            "{\"log\":\"CALLERS\",\"record\":4,\"text\":\"  A\\\\B.ZIP \xC3\xBC\\u0001\","
            "\"logon\":{\"record\":1,\"text\":\"GLORIA \\\"G\\\" KNIGHT\","
            "\"name\":\"GLORIA \\\"G\\\" KNIGHT\"}}\n"
            "{\"log\":\"CALLERS\",\"record\":2,\"text\":\"     Uploaded   A\\\\B.ZIP\\u0009\","
            "\"logon\":{\"record\":1,\"text\":\"GLORIA \\\"G\\\" KNIGHT\","
            "\"name\":\"GLORIA \\\"G\\\" KNIGHT\"}}\n");
  const AnswerRun none = find(record("     Uploaded   A.ZIP"), {"A.ZIP", false, true});
  EXPECT_EQ(
      none.output,
      "{\"log\":\"CALLERS\",\"record\":1,\"text\":\"     Uploaded   A.ZIP\",\"logon\":null}\n");
  // A final CR LF is trimmed with the fill; a CR LF inside the text is kept.
  const AnswerRun crlf = find(record("     A.ZIP\r\n B \r\n"), {"A.ZIP", false, true});
  EXPECT_EQ(crlf.output,
            "{\"log\":\"CALLERS\",\"record\":1,\"text\":\"     A.ZIP\\u000d\\u000a B\","
            "\"logon\":null}\n");
  // The date and the time of a logon record, as a calendar's day and a clock's time.
  const AnswerRun dated =
      find(record("JUDY MEYER            MEMPHIS, TN       03-20-87 08:05   300") +
               record("     Downloaded TERMNL4C.LZH"),
           {"TERMNL4C", false, true});
  EXPECT_EQ(dated.output,
            "{\"log\":\"CALLERS\",\"record\":2,\"text\":\"     Downloaded TERMNL4C.LZH\","
            "\"logon\":{\"record\":1,\"text\":\"JUDY MEYER            MEMPHIS, TN       03-20-87 "
            "08:05   300\",\"name\":\"JUDY MEYER\",\"date\":\"1987-03-20\",\"time\":\"08:05\"}}\n");
}

// A minimal JSON string reader for the round trip: the code points of the string that starts
// at `at` (just behind its opening quote); `at` ends behind the closing quote.
std::u32string readJsonString(const std::string& line, std::size_t& at) {
  std::u32string text;
  while (line.at(at) != '"') {
    const auto byte = static_cast<unsigned char>(line[at]);
    EXPECT_GE(byte, 0x20) << "a raw control byte in " << line;
    if (byte == '\\') {
      const char kind = line.at(at + 1);
      if (kind == 'u') {
        text += static_cast<char32_t>(std::stoul(line.substr(at + 2, 4), nullptr, 16));
        at += 6;
      } else {
        EXPECT_TRUE(kind == '"' || kind == '\\') << kind;
        text += static_cast<char32_t>(kind);
        at += 2;
      }
    } else if (byte < 0x80) {
      text += byte;
      ++at;
    } else {
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      char32_t c = byte & (0x7F >> length);
      for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (line.at(at + i) & 0x3F);
      text += c;
      at += length;
    }
  }
  ++at;
  return text;
}

TEST(MatchesAnswer, JsonGivesBackEveryByteValue) {
  // Four records hold the 256 byte values; nothing trails them but their last value.
  std::string log;
  for (int value = 0; value < 256; ++value)
    log += static_cast<char>(value);
  const AnswerRun run = find(log, {"", false, true});
  std::vector<std::string> texts;
  for (std::size_t at = 0; (at = run.output.find(R"("text":")", at)) != std::string::npos;) {
    at += 8;
    std::string bytes;
    for (const char32_t c : readJsonString(run.output, at)) {
      if (c < 0x80) {
        bytes += static_cast<char>(c);
      } else {
        const auto byte = cp437::fromUnicode(c);
        ASSERT_TRUE(byte.has_value()) << static_cast<unsigned>(c);
        bytes += static_cast<char>(*byte);
      }
    }
    texts.push_back(bytes);
  }
  // Newest first, each with its logon record: 4 by itself, 3 by itself, 2 by itself, 1 none.
  ASSERT_EQ(texts.size(), 7u) << run.output;
  EXPECT_EQ(texts[0], log.substr(192, 64));
  EXPECT_EQ(texts[2], log.substr(128, 64));
  EXPECT_EQ(texts[4], log.substr(64, 64));
  EXPECT_EQ(texts[6], log.substr(0, 64));
}

TEST(MatchesAnswer, NoFormOfAByteIsAControlCharacter) {
  for (const bool utf8 : {true, false}) {
    const ByteForms forms = makeByteForms(utf8);
    for (std::size_t byte = 0; byte < 256; ++byte) {
      for (const std::string* form : {&forms.people[byte], &forms.json[byte]}) {
        ASSERT_FALSE(form->empty()) << byte;
        for (const char c : *form) {
          const auto unit = static_cast<unsigned char>(c);
          EXPECT_TRUE(unit >= 0x20 && unit != 0x7F) << "byte " << byte;
          if (!utf8 && form == &forms.people[byte]) {
            EXPECT_LT(unit, 0x80) << "byte " << byte;
          }
        }
        // No C1 control as a character: U+0080 to U+009F are C2 80 to C2 9F.
        EXPECT_FALSE(form->size() >= 2 && static_cast<unsigned char>((*form)[0]) == 0xC2 &&
                     static_cast<unsigned char>((*form)[1]) < 0xA0)
            << "byte " << byte;
      }
    }
    EXPECT_EQ(forms.people[0], " ");
    EXPECT_EQ(forms.people['A'], "A");
    EXPECT_EQ(forms.people[7], utf8 ? "\u2022" : "?");
    EXPECT_EQ(forms.people[0x82], utf8 ? "\u00E9" : "e");
  }
}

TEST(MatchesAnswer, FailuresEndWithStatusTwoAfterWhatWasFound) {
  // Three blocks, the first of them short.
  constexpr RecordNumber kBlock = CallersFile::kBlockRecords;
  constexpr RecordNumber kRecords = 3 * kBlock - 72;
  constexpr RecordNumber kLastBlockFirst = kRecords - kBlock + 1;
  std::string log;
  for (RecordNumber n = 1; n <= kRecords; ++n)
    log += record(n % 2 ? "ANN" : "     Uploaded   X.ZIP");
  {
    test::FakeFileSystem files;
    // A record in the second block from the end.
    const auto bad = static_cast<std::uint64_t>(kLastBlockFirst - kBlock / 2) * kRecordLength;
    files.badBytes(bad, bad + kRecordLength);
    const AnswerRun run = find(log, {"X.ZIP", false, false}, true, &files);
    EXPECT_EQ(run.status, AnswerOutcome::kTrouble);
    EXPECT_EQ(run.messages, Messages{"CALLERS: Input/output error"});
    // The matches of the last block (its even records, each after its odd logon record) came
    // out before the failure.
    const auto pairs = pairsOf(run.output);
    ASSERT_EQ(pairs.size(), static_cast<std::size_t>(kBlock / 2));
    EXPECT_EQ(pairs.back(), std::make_pair(kLastBlockFirst + 1, kLastBlockFirst));
  }
  {
    test::FakeFileSystem files;
    files.callers().bytes = log;
    test::StringSink sink;
    sink.failWith = ENOSPC;
    test::RecordedMessages messages;
    EXPECT_EQ(answerLogs(files, requestOf({"X.ZIP", false, false}, true), sink, messages),
              AnswerOutcome::kTrouble);
    EXPECT_EQ(messages.lines, Messages{"write error: No space left on device"});
  }
  {
    test::FakeFileSystem files;
    files.failAllocation();
    const AnswerRun run = find(log, {"X.ZIP", false, false}, true, &files);
    EXPECT_EQ(run.status, AnswerOutcome::kTrouble);
    EXPECT_EQ(run.messages, Messages{"Cannot allocate memory"});
    EXPECT_EQ(run.output, "");
  }
  EXPECT_EQ(find("", {"", false, false}).status, AnswerOutcome::kNothingFound);
}

}  // namespace
}  // namespace qm
