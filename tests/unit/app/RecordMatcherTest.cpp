#include <gtest/gtest.h>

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

TEST(RecordMatcher, EdgesOfTheRecord) {
  const std::string record = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?";
  EXPECT_TRUE(RecordMatcher("A").matches(record));
  EXPECT_TRUE(RecordMatcher("!?").matches(record));
  EXPECT_TRUE(RecordMatcher(record).matches(record));
  EXPECT_FALSE(RecordMatcher(record + "x").matches(record));
  EXPECT_TRUE(RecordMatcher("").matches(record));
  EXPECT_FALSE(RecordMatcher("?!").matches(record));
  EXPECT_TRUE(RecordMatcher(std::string("\0\0", 2)).matches(std::string(64, '\0')));
}

}  // namespace
}  // namespace qm
