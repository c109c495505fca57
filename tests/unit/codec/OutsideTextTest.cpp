#include "codec/OutsideText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/Utf8.h"

namespace qm {
namespace {

TEST(EscapeControls, LeavesNoByteThatCanStartASequenceOrMoveTheCursor) {
  struct Case {
    std::string text;
    std::string utf8;
    std::string singleByte;
  };
  const std::vector<Case> cases = {
      {"xterm-256color", "xterm-256color", "xterm-256color"},
      {"\x1b]0;PWNED\x07", "\\x1B]0;PWNED\\x07", "\\x1B]0;PWNED\\x07"},
      {"a\tb\r\nc\x7f", "a\\x09b\\x0D\\x0Ac\\x7F", "a\\x09b\\x0D\\x0Ac\\x7F"},
      {std::string("nul\0", 4), "nul\\x00", "nul\\x00"},
      {"C:\\new", "C:\\\\new", "C:\\\\new"},
      // 8-bit CSI alone, and as a UTF-8 character
      {"\x9b"
       "2J",
       "\\x9B2J", "\\x9B2J"},
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J", "\xc2\\x9B2J"},
      // Characters: é in UTF-8 (its second byte is no control in Latin-1 either), a block, an
      // emoji; é in Latin-1
      {"caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x96\x88 \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\\x96\\x88 \xf0\\x9F\\x98\\x80"},
      {"caf\xe9", "caf\\xE9", "caf\xe9"},
      // Format characters, escaped in UTF-8 like C1 controls: the right-to-left override, a
      // zero-width space, the BOM, a bidi isolate, the line separator, a soft hyphen, a tag;
      // the characters around them (U+2010 hyphen, U+2030 per mille, U+00A0) stay. (The bidi
      // controls are made by utf8Of: in a literal they would reorder the source itself.)
      {"evil" + utf8Of(0x202E) + "txt.exe", "evil\\xE2\\x80\\xAEtxt.exe",
       "evil\xe2\\x80\xaetxt.exe"},
      {"\xe2\x80\x8b\xef\xbb\xbf" + utf8Of(0x2066) + "\xe2\x80\xa8\xc2\xad\xf3\xa0\x81\x81",
       "\\xE2\\x80\\x8B\\xEF\\xBB\\xBF\\xE2\\x81\\xA6\\xE2\\x80\\xA8\\xC2\\xAD\\xF3\\xA0\\x81\\x81",
       "\xe2\\x80\\x8B\xef\xbb\xbf\xe2\\x81\xa6\xe2\\x80\xa8\xc2\xad\xf3\xa0\\x81\\x81"},
      {"\xe2\x80\x90\xe2\x80\xb0\xc2\xa0", "\xe2\x80\x90\xe2\x80\xb0\xc2\xa0",
       "\xe2\\x80\\x90\xe2\\x80\xb0\xc2\xa0"},
      // No characters in UTF-8: overlong, a surrogate, beyond U+10FFFF, cut off at the end
      {"\xc0\x80|\xe0\x80\x80|\xed\xa0\x80|\xf4\x90\x80\x80|\xe2\x96",
       "\\xC0\\x80|\\xE0\\x80\\x80|\\xED\\xA0\\x80|\\xF4\\x90\\x80\\x80|\\xE2\\x96",
       "\xc0\\x80|\xe0\\x80\\x80|\xed\xa0\\x80|\xf4\\x90\\x80\\x80|\xe2\\x96"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(escapeControls(c.text, TextEncoding::utf8), c.utf8);
    EXPECT_EQ(escapeControls(c.text, TextEncoding::singleByte), c.singleByte);
  }
}

// A path as a JSON string: valid UTF-8 whatever its bytes, every character kept that can be
// but those that would hide or reorder the text around them.
TEST(OutsideText, EscapedForJsonIsAlwaysAValidJsonString) {
  const std::pair<std::string, std::string> cases[] = {
      {"logs/CALLERS.1987-03-20", "logs/CALLERS.1987-03-20"},
      {"say \"hi\" \\ bye", "say \\\"hi\\\" \\\\ bye"},
      {"\x1b]0;x\x07\t\x7f", "\\u001b]0;x\\u0007\\u0009\\u007f"},
      {std::string("nul\0", 4), "nul\\u0000"},
      {"caf\xc3\xa9 \xe2\x96\x88", "caf\xc3\xa9 \xe2\x96\x88"},
      // C1 as a character; bytes of no character
      {"\xc2\x9b"
       "2J",
       "\\u009b2J"},
      {"caf\xe9|\xc0\x80|\xe2\x96", "caf\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd"},
      // Format characters, as in messages: the right-to-left override, a zero-width space, the
      // BOM, a bidi isolate, the line separator, a soft hyphen; a tag, beyond U+FFFF, as a
      // surrogate pair. The characters around them (U+2010, U+2030, U+00A0) stay.
      {"evil" + utf8Of(0x202E) + "txt.exe", "evil\\u202etxt.exe"},
      {"\xe2\x80\x8b\xef\xbb\xbf" + utf8Of(0x2066) + "\xe2\x80\xa8\xc2\xad\xf3\xa0\x81\x81",
       "\\u200b\\ufeff\\u2066\\u2028\\u00ad\\udb40\\udc41"},
      {"\xe2\x80\x90\xe2\x80\xb0\xc2\xa0", "\xe2\x80\x90\xe2\x80\xb0\xc2\xa0"},
  };
  for (const auto& [text, json] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(escapedForJson(text), json);
  }
}

}  // namespace
}  // namespace qm
