#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "app/RecordMatcher.h"

namespace qm {
namespace {

// Every search text against every place it can stand in a record, compared with a plain
// substring search: the fast paths must not miss a match at the edges or invent one.
TEST(RecordMatcher, AgreesWithAPlainSubstringSearch) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> letter('A', 'D');  // few letters: many near misses
  for (int trial = 0; trial < 3000; ++trial) {
    std::string record(64, ' ');
    for (char& c : record)
      c = static_cast<char>(letter(random));
    const std::size_t length = 1 + static_cast<std::size_t>(trial % 70);
    std::string searchText;
    if (length <= 64 && trial % 2 == 0) {
      searchText = record.substr(static_cast<std::size_t>(trial) % (65 - length), length);
    } else {
      for (std::size_t i = 0; i < length; ++i)
        searchText += static_cast<char>(letter(random));
    }
    EXPECT_EQ(RecordMatcher(searchText).matches(record),
              record.find(searchText) != std::string::npos)
        << record << " / " << searchText;
  }
}

// The last of records [0, end) of `records` that `matcher` says matches, asking each in turn.
std::size_t lastMatchAskingEachRecord(const RecordMatcher& matcher, std::string_view records,
                                      std::size_t end) {
  std::size_t found = RecordMatcher::kNoRecord;
  for (std::size_t r = 0; r < end && r * 64 < records.size(); ++r) {
    if (matcher.matches(records.substr(r * 64, 64))) found = r;
  }
  return found;
}

// The first of records `begin` on of `records` that `matcher` says matches.
std::size_t firstMatchAskingEachRecord(const RecordMatcher& matcher, std::string_view records,
                                       std::size_t begin) {
  for (std::size_t r = begin; r * 64 < records.size(); ++r) {
    if (matcher.matches(records.substr(r * 64, 64))) return r;
  }
  return RecordMatcher::kNoRecord;
}

// The scan of a run of records, down from a record or up from one, finds what asking each
// record in turn finds, on every path the processor offers: no match across two records, none
// past a partial last record, the case folded or not, the text of any length at any place.
TEST(RecordMatcher, ScanOfARunOfRecordsAgreesWithEachRecord) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> letter(0, 5);
  const char letters[] = "ABCDab";
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t size = 1 + static_cast<std::size_t>(random() % (64 * 9));
    std::string records(size, ' ');
    for (char& c : records)
      c = letters[letter(random)];
    std::string searchText;
    for (std::size_t i = 0,
                     length = 1 + static_cast<std::size_t>(trial % 3 == 0 ? trial % 64 : trial % 6);
         i < length; ++i) {
      searchText += letters[letter(random)];
    }
    if (trial % 3 == 0) records.replace(random() % size, searchText.size(), searchText);
    records.resize(size);
    for (const auto letterCase : {RecordMatcher::Case::exact, RecordMatcher::Case::ignored}) {
      const RecordMatcher reference(searchText, letterCase, simd::Level::portable);
      for (const simd::Level level : simd::availableLevels()) {
        SCOPED_TRACE(simd::nameOf(level));
        const RecordMatcher matcher(searchText, letterCase, level);
        for (std::size_t end = 0; end * 64 < size + 128; ++end) {
          ASSERT_EQ(matcher.lastMatchingRecord(records, end),
                    lastMatchAskingEachRecord(reference, records, end))
              << records << " / " << searchText << " before " << end;
          ASSERT_EQ(matcher.firstMatchingRecord(records, end),
                    firstMatchAskingEachRecord(reference, records, end))
              << records << " / " << searchText << " from " << end;
        }
      }
    }
  }
}

// The starts of the text in a record are every place a plain search finds it, overlapping ones
// included, the case folded or not.
TEST(RecordMatcher, MatchStartsAreEveryPlaceTheTextStands) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> letter(0, 3);
  const char letters[] = "ABab";
  for (int trial = 0; trial < 2000; ++trial) {
    std::string record(1 + static_cast<std::size_t>(random() % 64), ' ');
    for (char& c : record)
      c = letters[letter(random)];
    std::string searchText(static_cast<std::size_t>(trial % 4), ' ');
    for (char& c : searchText)
      c = letters[letter(random)];
    for (const auto letterCase : {RecordMatcher::Case::exact, RecordMatcher::Case::ignored}) {
      const auto fold = [&](std::string text) {
        if (letterCase == RecordMatcher::Case::ignored) {
          for (char& c : text)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        return text;
      };
      std::uint64_t want = 0;
      const std::string folded = fold(record);
      for (std::size_t at = folded.find(fold(searchText));
           !searchText.empty() && at != std::string::npos;
           at = folded.find(fold(searchText), at + 1))
        want |= std::uint64_t{1} << at;
      EXPECT_EQ(RecordMatcher(searchText, letterCase).matchStarts(record), want)
          << record << " / " << searchText;
    }
  }
}

struct EdgeCase {
  const char* name;
  std::string searchText;
  std::string record;
  bool matches;
};

TEST(RecordMatcher, EdgesOfTheRecord) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?";
  const std::string upload = "ALICE UPLOAD PKZ204G.EXE" + std::string(40, ' ');
  const EdgeCase cases[] = {
      {"the first byte", "A", letters, true},
      {"the last two bytes", "!?", letters, true},
      {"a word at the start", "ALICE", upload, true},
      {"the whole record", letters, letters, true},
      {"longer than the record", letters + "x", letters, false},
      {"longer than the record by a blank", upload + " ", upload, false},
      {"the empty text", "", letters, true},
      {"the bytes in the wrong order", "?!", letters, false},
      {"another case", "alice", upload, false},
      {"NULs in a record of NULs", std::string(2, '\0'), std::string(64, '\0'), true},
      {"a NUL inside", std::string("\0B", 2), std::string("A\0B", 3), true},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordMatcher(c.searchText).matches(c.record), c.matches);
  }
}

// Ignoring the case folds A-Z onto a-z and nothing else: not the bytes 32 apart from other
// ASCII characters, not the accented letters of the code page.
TEST(RecordMatcher, IgnoringTheCaseFoldsOnlyTheAsciiLetters) {
  struct Case {
    const char* searchText;
    const char* record;
    bool exact;
    bool ignored;
  };
  const Case cases[] = {
      {"vscan9.exe", "     Uploaded   VSCAN9.EXE     126484 bytes", false, true},
      {"VsCaN9.ExE", "     Uploaded   vscan9.exe     126484 bytes", false, true},
      {"VSCAN9.EXE", "     Uploaded   VSCAN9.EXE     126484 bytes", true, true},
      {"A@Z", "a`z", false, false},
      {"[X]", "{x}", false, false},
      {"\x82", "\x90", false, false},  // e acute and E acute in code page 437
      {"\x82", "\x82", true, true},
      {"", "anything", true, true},
  };
  for (const Case& c : cases) {
    const std::string record = std::string(c.record) + std::string(64 - std::strlen(c.record), ' ');
    EXPECT_EQ(RecordMatcher(c.searchText).matches(record), c.exact) << c.searchText;
    EXPECT_EQ(RecordMatcher(c.searchText, RecordMatcher::Case::ignored).matches(record), c.ignored)
        << c.searchText;
  }
  // A search text found only across the first and the last positions of the record.
  const std::string record = "Q" + std::string(62, '.') + "z";
  EXPECT_TRUE(RecordMatcher("q", RecordMatcher::Case::ignored).matches(record));
  EXPECT_TRUE(RecordMatcher("Z", RecordMatcher::Case::ignored).matches(record));
}

}  // namespace
}  // namespace qm
