#include "codec/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// Each length of encoding at both of its ends.
TEST(Utf8, EncodesEachLengthAtItsLimits) {
  const struct {
    char32_t character;
    std::string bytes;
  } cases[] = {
      {U'\0', std::string(1, '\0')},
      {U'\x7F', "\x7F"},
      {U'\x80', "\xC2\x80"},
      {U'\x7FF', "\xDF\xBF"},
      {U'\x800', "\xE0\xA0\x80"},
      {U'\x2588', "\xE2\x96\x88"},  // the full block
      {U'\xFFFF', "\xEF\xBF\xBF"},
      {U'\x10000', "\xF0\x90\x80\x80"},
      {U'\x10FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8Of(c.character), c.bytes) << static_cast<unsigned>(c.character);
  }
}

}  // namespace
}  // namespace qm
