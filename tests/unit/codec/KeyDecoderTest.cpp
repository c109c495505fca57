#include "codec/KeyDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace qm {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<KeyValue>;
using TimePoint = KeyDecoder::TimePoint;

const TimePoint kStart{};
// Long after every escape deadline.
const TimePoint kLater = kStart + 1s;

KeyValue ch(char c) {
  return KeyValue(1, c);
}
KeyValue ext(unsigned char code) {
  return extendedKey(code);
}
KeyValue alt(char letter) {
  return extendedKey(altLetterScanCode(letter));
}
const KeyValue kEsc = ch(key::kEscape);

Keys drain(KeyDecoder& decoder, TimePoint now) {
  Keys keys;
  for (KeyValue key = decoder.next(now); !key.empty(); key = decoder.next(now)) {
    keys.push_back(key);
  }
  return keys;
}

Keys decode(std::string_view bytes, KeyDecoder::Charset charset = KeyDecoder::Charset::utf8) {
  KeyDecoder decoder(charset);
  decoder.feed(bytes, kStart);
  return drain(decoder, kLater);
}

struct Case {
  std::string bytes;
  Keys keys;
};

// What xterm, tmux, screen, rxvt and the Linux console send, and what it must give.
const std::vector<Case> kTerminalCases = {
    // Cursor keys, normal and application mode
    {"\x1b[A", {ext(scan::kUp)}},
    {"\x1bOA", {ext(scan::kUp)}},
    {"\x1b[B", {ext(scan::kDown)}},
    {"\x1bOB", {ext(scan::kDown)}},
    {"\x1b[C", {ext(scan::kRight)}},
    {"\x1bOC", {ext(scan::kRight)}},
    {"\x1b[D", {ext(scan::kLeft)}},
    {"\x1bOD", {ext(scan::kLeft)}},
    {"\x1b[H", {ext(scan::kHome)}},
    {"\x1bOH", {ext(scan::kHome)}},
    {"\x1b[F", {ext(scan::kEnd)}},
    {"\x1bOF", {ext(scan::kEnd)}},
    {"\x1b[1~", {ext(scan::kHome)}},  // tmux, screen, Linux console
    {"\x1b[4~", {ext(scan::kEnd)}},
    {"\x1b[7~", {ext(scan::kHome)}},  // rxvt
    {"\x1b[8~", {ext(scan::kEnd)}},
    {"\x1b[2~", {ext(scan::kInsert)}},
    {"\x1b[3~", {ext(scan::kDelete)}},
    {"\x1b[5~", {ext(scan::kPageUp)}},
    {"\x1b[6~", {ext(scan::kPageDown)}},
    // Function keys
    {"\x1bOP", {ext(scan::kF1)}},
    {"\x1bOQ", {ext(scan::kF1 + 1)}},
    {"\x1bOR", {ext(scan::kF1 + 2)}},
    {"\x1bOS", {ext(scan::kF1 + 3)}},
    {"\x1b[11~", {ext(scan::kF1)}},  // rxvt
    {"\x1b[14~", {ext(scan::kF1 + 3)}},
    {"\x1b[15~", {ext(scan::kF1 + 4)}},
    {"\x1b[17~", {ext(scan::kF1 + 5)}},
    {"\x1b[21~", {ext(scan::kF10)}},
    {"\x1b[23~", {ext(scan::kF11)}},
    {"\x1b[24~", {ext(scan::kF12)}},
    {"\x1b[[A", {ext(scan::kF1)}},  // Linux console
    {"\x1b[[C", {ext(scan::kF1 + 2)}},
    {"\x1b[[E", {ext(scan::kF1 + 4)}},
    {"\x1b[Z", {ext(scan::kShiftTab)}},
    // Ctrl with the cursor keys
    {"\x1b[1;5D", {ext(scan::kCtrlLeft)}},
    {"\x1b[1;5C", {ext(scan::kCtrlRight)}},
    {"\x1b[1;5F", {ext(scan::kCtrlEnd)}},
    {"\x1b[1;5H", {ext(scan::kCtrlHome)}},
    {"\x1b[5;5~", {ext(scan::kCtrlPageUp)}},
    {"\x1b[6;5~", {ext(scan::kCtrlPageDown)}},
    {"\x1b[1;5A", {ext(scan::kCtrlUp)}},
    {"\x1b[1;5B", {ext(scan::kCtrlDown)}},
    {"\x1bO5D", {ext(scan::kCtrlLeft)}},  // older xterm and screen forms
    {"\x1b[5C", {ext(scan::kCtrlRight)}},
    {"\x1bOd", {ext(scan::kCtrlLeft)}},  // rxvt
    {"\x1bOc", {ext(scan::kCtrlRight)}},
    {"\x1bOa", {ext(scan::kCtrlUp)}},
    {"\x1bOb", {ext(scan::kCtrlDown)}},
    {"\x1b[7^", {ext(scan::kCtrlHome)}},
    {"\x1b[8^", {ext(scan::kCtrlEnd)}},
    {"\x1b[5^", {ext(scan::kCtrlPageUp)}},
    {"\x1b[6^", {ext(scan::kCtrlPageDown)}},
    // Shift with a cursor key is the plain key, beside Ctrl too
    {"\x1b[1;2D", {ext(scan::kLeft)}},
    {"\x1b[1;2H", {ext(scan::kHome)}},
    {"\x1b[5;2~", {ext(scan::kPageUp)}},
    {"\x1b[3;2~", {ext(scan::kDelete)}},
    {"\x1b[a", {ext(scan::kUp)}},  // rxvt
    {"\x1b[d", {ext(scan::kLeft)}},
    {"\x1b[2$", {ext(scan::kInsert)}},
    {"\x1b[8$", {ext(scan::kEnd)}},
    {"\x1b[1;6C", {ext(scan::kCtrlRight)}},
    {"\x1b[1;6F", {ext(scan::kCtrlEnd)}},
    {"\x1b[2@", {ext(scan::kCtrlInsert)}},  // rxvt: Ctrl and Shift
    // One modifier with any other key: its own code; a combination: kOtherKey
    {"\x1b[1;3A", {ext(scan::kAltUp)}},
    {"\x1b[1;3D", {ext(scan::kAltLeft)}},
    {"\x1b[6;3~", {ext(scan::kAltPageDown)}},
    {"\x1b[3;5~", {ext(scan::kCtrlDelete)}},
    {"\x1b[2^", {ext(scan::kCtrlInsert)}},  // rxvt
    {"\x1b[1;2P", {ext(scan::kShiftF1)}},
    {"\x1b[1;5P", {ext(scan::kCtrlF1)}},
    {"\x1b[1;3P", {ext(scan::kAltF1)}},
    {"\x1bO2P", {ext(scan::kShiftF1)}},  // older xterm
    {"\x1b[15;2~", {ext(scan::kShiftF1 + 4)}},
    {"\x1b[15;5~", {ext(scan::kCtrlF1 + 4)}},
    {"\x1b[21;3~", {ext(scan::kAltF1 + 9)}},
    {"\x1b[24;2~", {ext(scan::kShiftF12)}},
    {"\x1b[11^", {ext(scan::kCtrlF1)}},    // rxvt
    {"\x1b[25~", {ext(scan::kOtherKey)}},  // F13: Shift-F3 on the Linux console and rxvt
    {"\x1b[1;7A", {ext(scan::kOtherKey)}},
    {"\x1b[1;9D", {ext(scan::kOtherKey)}},  // Meta
    {"\x1b[1;4P", {ext(scan::kOtherKey)}},
    {"\x1b[1;17A", {}},  // a number no key has
    {"\x1b[24;5R", {}},  // a cursor position report, not Ctrl-F3
    // The keypad in application mode
    {"\x1bOM", {ch(key::kEnter)}},
    {"\x1bOp", {ch('0')}},
    {"\x1bOy", {ch('9')}},
    {"\x1bOk", {ch('+')}},
    // Ordinary keys
    {"a", {ch('a')}},
    {"\r", {ch(key::kEnter)}},
    {"\n", {ch(key::kLineFeed)}},
    {"\t", {ch(key::kTab)}},
    {"\b", {ch(key::kBackspace)}},
    {"\x7f", {ch(key::kBackspace)}},
    {std::string(1, '\0'), {ext(scan::kNul)}},
    {"\x03", {ch(key::kCtrlC)}},
    {"\x13\x11", {ch('\x13'), ch('\x11')}},
    {"ab\x1b[Ac", {ch('a'), ch('b'), ext(scan::kUp), ch('c')}},
    // Alt with a letter is one key
    {"\x1bx", {alt('x')}},
    {"\x1bX", {alt('x')}},
    {"\x1b"
     "a",
     {alt('a')}},
    {"\x1bO", {alt('o')}},
    {"\x1bP", {alt('p')}},
    {"\x1bPa", {alt('p'), ch('a')}},
    {"\x1b", {kEsc}},
    // Esc before a key's sequence is Alt with that key (rxvt), before anything else the Esc key
    {"\x1b\x1b", {kEsc, kEsc}},
    {"\x1b\x1b[A", {ext(scan::kAltUp)}},
    {"\x1b\x1b[6~", {ext(scan::kAltPageDown)}},
    {"\x1b\x1bOP", {ext(scan::kAltF1)}},
    {"\x1b\x1b[a", {ext(scan::kAltUp)}},        // Alt and Shift: Shift adds nothing
    {"\x1b\x1b[1;5D", {ext(scan::kOtherKey)}},  // Alt and Ctrl
    {"\x1b\x1bOM", {ext(scan::kOtherKey)}},     // Alt and the keypad's Enter
    {"\x1b\x1b[99~x", {ch('x')}},               // no key: the Esc goes with it
    {"\x1b\x1b\x1b[A", {kEsc, ext(scan::kAltUp)}},
    {"\x1b\x1bx", {kEsc, alt('x')}},
    {"\x1b\x1b]0;title\a", {kEsc}},
    // Alt with a digit or a symbol: one key value; never Esc and the key
    {"\x1b"
     "1",
     {ext(scan::kAlt1)}},
    {"\x1b"
     "9",
     {ext(scan::kAlt1 + 8)}},
    {"\x1b"
     "0",
     {ext(scan::kAlt0)}},
    {"\x1b-", {ext(scan::kAltMinus)}},
    {"\x1b=", {ext(scan::kAltEquals)}},
    {"\x1b\x7f", {ext(scan::kAltBackspace)}},
    {"\x1b\b", {ext(scan::kAltBackspace)}},
    {"\x1b,x", {ext(scan::kOtherKey), ch('x')}},
    {"\x1b ", {ext(scan::kOtherKey)}},
    // Alt with a control key or a character beyond ASCII: one key, kOtherKey
    {"\x1b\r", {ext(scan::kOtherKey)}},
    {"\x1b\t", {ext(scan::kOtherKey)}},
    {"\x1b\n", {ext(scan::kOtherKey)}},
    {"\x1b\x03", {ext(scan::kOtherKey)}},
    {std::string("\x1b\0", 2), {ext(scan::kOtherKey)}},
    {"\x1b\xc3\xa9", {ext(scan::kOtherKey)}},
    {"\x1b\xe2\x82\xac", {ext(scan::kOtherKey)}},  // not in the code page, a key all the same
    {"\x1b\xf0\x9f\x98\x80x", {ext(scan::kOtherKey), ch('x')}},
    {"\x1b\xc3(", {ext(scan::kOtherKey), ch('(')}},  // a broken character
    {"\x1b\xff", {ext(scan::kOtherKey)}},
    {"\x1b\x1b\r", {kEsc, ext(scan::kOtherKey)}},
    // Sequences that are no key go as one unit
    {"\x1b[200~hi\x1b[201~", {ch('h'), ch('i')}},
    {"\x1b]0;title\a", {}},
    {"\x1b]11;rgb:0000/0000/0000\x1b\\x", {ch('x')}},
    {"\x1bP1$r0m\x1b\\", {}},
    {"\x1b_Gi=1;OK\x1b\\", {}},
    {"\x1b^note\x1b\\", {}},
    {"\x1b[M !!z", {ch('z')}},
    {"\x1b[M\xe0\xff\xff", {}},
    {"\x1b[<0;12;5M\x1b[<0;12;5m", {}},
    {"\x1b[?1;2c", {}},
    {"\x1b[?1;2$y", {}},
    {"\x1b[1;2$yz", {ch('z')}},
    {"\x1b[1!$pz", {ch('z')}},
    {"\x1b[99~", {}},
    {"\x1b[27;5;9~", {}},
    {"\x1b[" + std::string(200, '1') + "~x", {ch('x')}},
    {"\x1b[1;\x1b[A", {ext(scan::kUp)}},
    {"\x1b[1\r", {ch(key::kEnter)}},
    // Strings whose introducer is also Alt with a letter: a sixel image, SOS. Whole in one burst,
    // they are dropped; cut off before their terminator, they were Alt and typed keys
    {"\x1bPq#0;2;0;0;0#0~~@@-\x1b\\", {}},
    {"a\x1bPq\"1;1;8;8#1!8~\x1b\\b", {ch('a'), ch('b')}},
    {"\x1bPzA\x07", {}},
    {"\x1bXhidden text\x1b\\", {}},
    {"\x1bXa\x18", {}},
    {"\x1bXab", {alt('x'), ch('a'), ch('b')}},
    {"\x1bPqa\x1b[A", {alt('p'), ch('q'), ch('a'), ext(scan::kUp)}},
    {"\x1bXa\x1b", {alt('x'), ch('a'), kEsc}},
    // Mouse reports with coordinates in UTF-8 (mode 1005)
    {"\x1b[M \xc4\x80\xc4\x80z", {ch('z')}},
    {"\x1b[M\xc2\x80!\xdf\xbfz", {ch('z')}},
    {"\x1b[M \xc4!z", {ch('z')}},  // X10 at column 164: a lead byte alone
    // CSI in its 8-bit form
    {"\x9b"
     "2J",
     {}},
    {"a\x9b"
     "200~b",
     {ch('a'), ch('b')}},
    {"\x9b"
     "A",
     {ext(scan::kUp)}},
    {"\x9b\x9b"
     "1;5D",
     {ext(scan::kCtrlLeft)}},
    // UTF-8 input becomes code page 437
    {"\xc3\xa9", {ch('\x82')}},
    {"\xe2\x96\x88", {ch('\xdb')}},
    {"\xc2\xbd\xc2\xa0", {ch('\xab'), ch('\xff')}},
    {"\xe2\x82\xac", {}},      // not in the code page
    {"\xe2\x98\xba", {}},      // only the glyph of control byte 1
    {"\xc3(", {ch('(')}},      // invalid: the lead byte is dropped
    {"\xff\xc0\x80", {}},      // invalid byte, overlong form
    {"\xed\xa0\x80", {}},      // surrogate
    {"\xf4\x90\x80\x80", {}},  // beyond U+10FFFF
};

// The cases above that begin with Esc and hold no other Esc but in a string terminator: every
// proper prefix of one is an unfinished escape unit.
std::vector<std::string> singleUnitCases() {
  std::vector<std::string> units;
  for (const Case& c : kTerminalCases) {
    std::string rest = c.bytes.substr(std::min<std::size_t>(1, c.bytes.size()));
    for (std::size_t at; (at = rest.find("\x1b\\")) != std::string::npos;)
      rest.erase(at, 2);
    if (c.bytes.size() >= 2 && c.bytes[0] == '\x1b' && rest.find('\x1b') == std::string::npos) {
      units.push_back(c.bytes);
    }
  }
  return units;
}

TEST(KeyDecoderTest, DecodesWhatTerminalsSend) {
  for (const Case& c : kTerminalCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoderTest, BytesSplitAcrossReadsDecodeAlike) {
  for (const Case& c : kTerminalCases) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " split at " + std::to_string(split));
      KeyDecoder decoder(KeyDecoder::Charset::utf8);
      decoder.feed(std::string_view(c.bytes).substr(0, split), kStart);
      Keys keys = drain(decoder, kStart + 10ms);
      decoder.feed(std::string_view(c.bytes).substr(split), kStart + 20ms);
      const Keys rest = drain(decoder, kLater);
      keys.insert(keys.end(), rest.begin(), rest.end());
      EXPECT_EQ(keys, c.keys);
    }
  }
}

TEST(KeyDecoderTest, TheEscapeDelayRunsFromTheLastByte) {
  KeyDecoder decoder(KeyDecoder::Charset::utf8);
  TimePoint at = kStart;
  for (const char byte : std::string("\x1b[1;5")) {
    decoder.feed(std::string_view(&byte, 1), at);
    at += 40ms;
    EXPECT_EQ(decoder.next(at), "");
  }
  decoder.feed("D", at);
  EXPECT_EQ(drain(decoder, at), Keys{ext(scan::kCtrlLeft)});
}

TEST(KeyDecoderTest, LoneEscapeOnlyAfterTheDelay) {
  KeyDecoder decoder(KeyDecoder::Charset::utf8);
  decoder.feed("\x1b", kStart);
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kEscapeDelay);
  EXPECT_EQ(decoder.next(kStart + 49ms), "");
  EXPECT_EQ(decoder.next(kStart + 50ms), kEsc);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  EXPECT_EQ(decoder.next(kLater), "");
}

TEST(KeyDecoderTest, LetterWithinTheDelayIsAltLetterAndAfterItTwoKeys) {
  KeyDecoder quick(KeyDecoder::Charset::utf8);
  quick.feed("\x1b", kStart);
  quick.feed("x", kStart + 10ms);
  EXPECT_EQ(drain(quick, kLater), Keys{alt('x')});

  // The letter comes late, and nobody asked for a key in between.
  KeyDecoder late(KeyDecoder::Charset::utf8);
  late.feed("\x1b", kStart);
  late.feed("x", kStart + 60ms);
  EXPECT_EQ(drain(late, kLater), (Keys{kEsc, ch('x')}));
}

// Esc X and anything, or Esc P and a byte that ends a DCS's introducer, as a sixel's q does.
bool isLetterStringPrefix(std::string_view prefix) {
  return prefix.size() >= 2 && prefix[0] == '\x1b' &&
         (prefix[1] == 'X' ||
          (prefix[1] == 'P' && prefix.size() >= 3 && prefix[2] >= 0x40 && prefix[2] <= 0x7e));
}

// Esc and a symbol that begins no sequence, or the start of a UTF-8 character: Alt with a key,
// whole or cut short.
bool isAltKeyPrefix(std::string_view prefix) {
  if (prefix.size() < 2 || prefix[0] != '\x1b') return false;
  const auto second = static_cast<unsigned char>(prefix[1]);
  const bool startsSequence = std::string_view("[]_^").find(prefix[1]) != std::string_view::npos;
  return (second >= 0xc2 && second <= 0xf4) || (std::ispunct(second) && !startsSequence);
}

// Esc and the byte that introduces a CSI sequence or a string, alone.
bool isBareIntroducer(std::string_view prefix) {
  return prefix == "\x1b[" || prefix == "\x1b]" || prefix == "\x1b_" || prefix == "\x1b^";
}

// An introducer that nothing follows within the escape delay is Alt with its byte, as Esc O and
// Esc P are Alt with the letter; one with a parameter or a byte of its string after it, or in
// its 8-bit form, gives no key.
TEST(KeyDecoderTest, IntroducersCutShortAreAltKeysAlone) {
  const Case cases[] = {
      {"\x1b[", {ext(scan::kOtherKey)}},
      {"\x1b]", {ext(scan::kOtherKey)}},
      {"\x1b_", {ext(scan::kOtherKey)}},
      {"\x1b^", {ext(scan::kOtherKey)}},
      {"\x1bO", {alt('o')}},
      {"\x1bP", {alt('p')}},
      {"\x1b\x1b[", {ext(scan::kOtherKey)}},        // Alt before a sequence: one key
      {"\x1b\x1b]", {kEsc, ext(scan::kOtherKey)}},  // Esc before a string: the Esc key
      {"\x1b[1", {}},
      {"\x1b[[", {}},
      {"\x1b[M", {}},
      {"\x1b]0", {}},
      {"\x1b]0;title", {}},
      {"\x1b_x", {}},
      {"\x1b^\x1b", {}},
      {"\x1bP1", {}},
      {"\x9b", {}},
      {"\x9d", {}},
      {"\xc2\x9b", {}},
      {"\xc2\x9f", {}},
      {"\x1b\x9b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), c.keys);
    // What comes after the delay is a key of its own.
    KeyDecoder decoder(KeyDecoder::Charset::utf8);
    decoder.feed(c.bytes, kStart);
    decoder.feed("[", kStart + 100ms);
    Keys expected = c.keys;
    expected.push_back(ch('['));
    EXPECT_EQ(drain(decoder, kLater), expected);
  }
}

TEST(KeyDecoderTest, TruncatedUnitsAreDroppedWithoutAStrayEscape) {
  for (const std::string& unit : singleUnitCases()) {
    for (std::size_t length = 1; length < unit.size(); ++length) {
      const std::string prefix = unit.substr(0, length);
      SCOPED_TRACE(testing::PrintToString(prefix));
      KeyDecoder decoder(KeyDecoder::Charset::utf8);
      decoder.feed(prefix, kStart);
      decoder.feed("z", kStart + 100ms);
      Keys expected;
      if (prefix == "\x1b") expected = {kEsc};
      if (prefix == "\x1bO") expected = {alt('o')};
      if (prefix == "\x1bP") expected = {alt('p')};
      if (isBareIntroducer(prefix)) expected = {ext(scan::kOtherKey)};
      if (isAltKeyPrefix(prefix)) expected = {ext(scan::kOtherKey)};
      if (isLetterStringPrefix(prefix)) {
        // Not dropped but taken as typed: it did not end in its burst.
        expected = {alt(prefix[1])};
        const Keys typed = decode(prefix.substr(2));
        expected.insert(expected.end(), typed.begin(), typed.end());
      }
      expected.push_back(ch('z'));
      EXPECT_EQ(drain(decoder, kLater), expected);
    }
  }
}

// An Esc key may only come from an Esc byte that is last or followed by another Esc, in its
// 7-bit form or as the start of an 8-bit introducer; never from an Esc with anything else (Alt
// with a key), a sequence or its remains.
std::size_t escapesThatStandAlone(const std::string& input) {
  const auto introducer = [](std::string_view rest) {
    constexpr std::string_view kIntroducers = "\x8f\x90\x98\x9b\x9d\x9e\x9f";
    if (rest.starts_with('\xc2')) rest.remove_prefix(1);
    return !rest.empty() && kIntroducers.find(rest.front()) != std::string_view::npos;
  };
  std::size_t count = 0;
  for (std::size_t at = 0; at < input.size(); ++at) {
    if (input[at] != '\x1b') continue;
    const std::string_view rest = std::string_view(input).substr(at + 1);
    if (rest.empty() || rest.front() == '\x1b' || introducer(rest)) ++count;
  }
  return count;
}

TEST(KeyDecoderTest, RandomInputGivesNoStrayEscape) {
  // Pieces of escape sequences, letters, controls and a UTF-8 character, in random order.
  const std::vector<std::string> pieces = {
      "\x1b", "\x1b", "\x1b",     "[",    "[",    "O",    "]",    "P",        "\\",       ";", "1",
      "5",    "~",    "$",        "^",    "A",    "D",    "H",    "Z",        "a",        "x", "M",
      "\a",   "\r",   "\xc3\xa9", "\x9b", "\x8f", "\x9d", "\x9c", "\xc2\x9b", "\xc2\x9c", ","};
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 12);
  for (int round = 0; round < 5000; ++round) {
    std::string input;
    for (int i = length(random); i > 0; --i)
      input += pieces[pick(random)];
    SCOPED_TRACE(testing::PrintToString(input));
    const Keys keys = decode(input);
    for (const KeyValue& key : keys)
      ASSERT_TRUE(key.size() == 1 || isExtended(key));
    ASSERT_LE(std::count(keys.begin(), keys.end(), kEsc), escapesThatStandAlone(input));
  }
}

// The 8-bit form of `sevenBit`: each Esc and the byte after it as one C1 control, the raw byte
// or its UTF-8 character (C2 and the byte).
std::string eightBitForm(std::string_view sevenBit, bool asUtf8) {
  std::string form;
  for (std::size_t at = 0; at < sevenBit.size(); ++at) {
    if (sevenBit[at] == '\x1b' && at + 1 < sevenBit.size()) {
      if (asUtf8) form += '\xc2';
      form += static_cast<char>(sevenBit[++at] + 0x40);
    } else {
      form += sevenBit[at];
    }
  }
  return form;
}

TEST(KeyDecoderTest, EightBitIntroducersDecodeAsTheirSevenBitForms) {
  const std::vector<Case> sequences = {
      {"\x1b[A", {ext(scan::kUp)}},
      {"\x1b[1;5D", {ext(scan::kCtrlLeft)}},
      {"\x1b[6;3~", {ext(scan::kAltPageDown)}},
      {"\x1b[200~hi\x1b[201~", {ch('h'), ch('i')}},
      {"\x1bOA", {ext(scan::kUp)}},
      {"\x1bOP", {ext(scan::kF1)}},
      {"\x1bOM", {ch(key::kEnter)}},
      {"\x1b]0;xyz\x1b\\", {}},
      {"\x1bP1$r0m\x1b\\", {}},
      {"\x1bPq#0;2;0~~\x1b\\", {}},
      {"\x1bXstart of string\x1b\\", {}},
      {"\x1b^privacy message\x1b\\", {}},
      {"\x1b_Gi=1;OK\x1b\\", {}},
  };
  for (const auto charset : {KeyDecoder::Charset::utf8, KeyDecoder::Charset::latin1}) {
    for (const Case& c : sequences) {
      Keys keys = {ch('A')};
      keys.insert(keys.end(), c.keys.begin(), c.keys.end());
      keys.push_back(ch('B'));
      for (const bool asUtf8 : {false, true}) {
        const std::string form = eightBitForm(c.bytes, asUtf8);
        SCOPED_TRACE(testing::PrintToString(form) +
                     (charset == KeyDecoder::Charset::utf8 ? " in UTF-8" : " in Latin-1"));
        EXPECT_EQ(decode("A" + form + "B", charset), keys);
      }
    }
  }
}

TEST(KeyDecoderTest, EightBitFormsMixAndStandAlone) {
  const std::vector<Case> cases = {
      {"A\x1b]0;xyz\x9c"
       "B",
       {ch('A'), ch('B')}},  // 7-bit OSC, 8-bit ST
      {"A\x9d"
       "0;xyz\x1b\\B",
       {ch('A'), ch('B')}},  // and the other way round
      {"A\x9d"
       "0;xyz\x07"
       "B",
       {ch('A'), ch('B')}},
      {"\x8f", {}},  // SS3 alone is no Alt-O
      {"\x9c"
       "x",
       {ch('x')}},  // ST with no string
      {"\x1b\x9b"
       "A",
       {ext(scan::kAltUp)}},
      {"\x1b\x8f"
       "P",
       {ext(scan::kAltF1)}},
      {"\x1b\x9b"
       "99~x",
       {ch('x')}},
      {"\x1b\x9d"
       "0;t\x9c",
       {kEsc}},
  };
  for (const auto charset : {KeyDecoder::Charset::utf8, KeyDecoder::Charset::latin1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.bytes));
      EXPECT_EQ(decode(c.bytes, charset), c.keys);
    }
  }
  // In UTF-8, a title's character whose bytes hold 9C ends nothing (U+011C is C4 9C); a 9C that
  // is no part of a character does.
  EXPECT_EQ(decode("\x1b]0;\xc4\x9cx\x07"), Keys{});
  EXPECT_EQ(decode("\x1b]0;\xc3\xa9\x9cx"), Keys{ch('x')});
  EXPECT_EQ(decode("\x1b\xc2\x9b"
                   "A"),
            Keys{ext(scan::kAltUp)});
  // In Latin-1, 9C is ST wherever it is.
  EXPECT_EQ(decode("\x1b]0;\xc4\x9cx", KeyDecoder::Charset::latin1), Keys{ch('x')});
}

TEST(KeyDecoderTest, Latin1BytesMapToTheCodePage) {
  EXPECT_EQ(decode("\xe9\xa0", KeyDecoder::Charset::latin1), (Keys{ch('\x82'), ch('\xff')}));
  EXPECT_EQ(decode("\x80\x85", KeyDecoder::Charset::latin1), Keys{});  // C1 controls
  EXPECT_EQ(decode("a\x9b"
                   "2Jb",
                   KeyDecoder::Charset::latin1),
            (Keys{ch('a'), ch('b')}));
  // Two Latin-1 characters (Ã and ©), neither in the code page: no UTF-8 decoding here.
  EXPECT_EQ(decode("\xc3\xa9", KeyDecoder::Charset::latin1), Keys{});
}

TEST(KeyDecoderTest, TerminfoStringsTakePrecedence) {
  KeyDecoder decoder(KeyDecoder::Charset::utf8);
  decoder.addKeyString("\x1b\t", ext(scan::kShiftTab));  // the Linux console's Shift-Tab
  decoder.addKeyString(
      "\x1b"
      "A",
      ext(scan::kUp));  // VT52 cursor keys
  decoder.addKeyString("\x1bP", ext(scan::kF1));
  decoder.addKeyString("\x1b[E", ext(scan::kHome));
  decoder.addKeyString("\b", ext(scan::kF10));  // not an escape sequence: ignored
  decoder.feed(
      "\x1b\t\x1b"
      "A\x1b[E\b\x1bP",
      kStart);
  EXPECT_EQ(drain(decoder, kLater), (Keys{ext(scan::kShiftTab), ext(scan::kUp), ext(scan::kHome),
                                          ch('\b'), ext(scan::kF1)}));
}

// The burst is what comes before the escape delay runs out, whatever the reads it takes.
TEST(KeyDecoderTest, AStringAfterEscXIsDroppedOnlyWhenItEndsInItsBurst) {
  KeyDecoder split(KeyDecoder::Charset::utf8);
  split.feed("\x1bXpart", kStart);
  split.feed(" of it\x1b", kStart + 40ms);
  split.feed("\\z", kStart + 80ms);
  EXPECT_EQ(drain(split, kLater), Keys{ch('z')});

  KeyDecoder late(KeyDecoder::Charset::utf8);
  late.feed("\x1bXno", kStart);
  late.feed("t\x1b\\", kStart + 60ms);  // a late terminator is no key
  EXPECT_EQ(drain(late, kLater), (Keys{alt('x'), ch('n'), ch('o'), ch('t')}));

  KeyDecoder alone(KeyDecoder::Charset::utf8);
  alone.feed("\x1bX", kStart);
  EXPECT_EQ(alone.next(kStart + 49ms), "");
  EXPECT_EQ(alone.next(kStart + 50ms), alt('x'));
}

TEST(KeyDecoderTest, AStringTooLongToBeTypingIsDroppedToItsEnd) {
  const std::string body(20000, 'x');
  EXPECT_EQ(decode("\x1bPq" + body + "\x1b\\z"), Keys{ch('z')});
  EXPECT_EQ(decode("\x1bX" + body + "\x07z"), Keys{ch('z')});
}

TEST(KeyDecoderTest, KeysBeyondTheQueueAreDroppedUntilItIsRead) {
  KeyDecoder decoder(KeyDecoder::Charset::utf8);
  std::string typed;
  for (std::size_t i = 0; i < 3 * KeyDecoder::kMaxQueuedKeys; ++i)
    typed += static_cast<char>('a' + i % 26);
  decoder.feed(typed, kStart);
  const Keys first = drain(decoder, kLater);
  ASSERT_EQ(first.size(), KeyDecoder::kMaxQueuedKeys);
  for (std::size_t i = 0; i < first.size(); ++i)
    ASSERT_EQ(first[i], ch(typed[i]));
  decoder.feed("\x1b[A", kLater);
  EXPECT_EQ(drain(decoder, kLater), Keys{ext(scan::kUp)});
}

TEST(KeyDecoderTest, ClearDropsQueuedKeysAndTheUnfinishedUnit) {
  KeyDecoder decoder(KeyDecoder::Charset::utf8);
  decoder.feed("ab\x1b[1;", kStart);
  decoder.clear();
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.feed("5D", kStart + 1ms);
  EXPECT_EQ(drain(decoder, kLater), (Keys{ch('5'), ch('D')}));
}

}  // namespace
}  // namespace qm
