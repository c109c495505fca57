#include "codec/KeySequences.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <vector>

namespace qm {
namespace {

// Which modifier a key was pressed with, from an xterm-style parameter (1 + shift 1 + alt 2
// + ctrl 4 + meta 8).
enum class Modifier { none, shift, control, other };

Modifier modifierFrom(int parameter) {
  switch (parameter) {
    case -1:
    case 0:
    case 1:
      return Modifier::none;
    case 2:
      return Modifier::shift;
    case 5:
      return Modifier::control;
    default:
      return Modifier::other;
  }
}

// How a key takes a modifier: a cursor-block key gives the plain key with Shift and its Ctrl
// code with Ctrl, where it has one; a function key counts only unmodified.
enum class Kind { cursor, function };

struct SequenceKey {
  unsigned char scanCode;
  Kind kind;
};

constexpr SequenceKey cursor(unsigned char scanCode) {
  return {scanCode, Kind::cursor};
}
constexpr SequenceKey function(unsigned char scanCode) {
  return {scanCode, Kind::function};
}

// The finals shared by CSI and SS3: Esc [ A, Esc O A, Esc [ 1 ; 5 A ...
struct LetterFinal {
  unsigned char final;
  SequenceKey key;
};
constexpr LetterFinal kLetterFinals[] = {
    {'A', cursor(scan::kUp)},       {'B', cursor(scan::kDown)},     {'C', cursor(scan::kRight)},
    {'D', cursor(scan::kLeft)},     {'H', cursor(scan::kHome)},     {'F', cursor(scan::kEnd)},
    {'P', function(scan::kF1)},     {'Q', function(scan::kF1 + 1)}, {'R', function(scan::kF1 + 2)},
    {'S', function(scan::kF1 + 3)},
};

// The VT220 form Esc [ number ~ (and rxvt's ^ and $ endings): 1 and 7 are Home, 4 and 8 End.
struct NumberedKey {
  int number;
  SequenceKey key;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, cursor(scan::kHome)},      {2, cursor(scan::kInsert)},    {3, cursor(scan::kDelete)},
    {4, cursor(scan::kEnd)},       {5, cursor(scan::kPageUp)},    {6, cursor(scan::kPageDown)},
    {7, cursor(scan::kHome)},      {8, cursor(scan::kEnd)},       {11, function(scan::kF1)},
    {12, function(scan::kF1 + 1)}, {13, function(scan::kF1 + 2)}, {14, function(scan::kF1 + 3)},
    {15, function(scan::kF1 + 4)}, {17, function(scan::kF1 + 5)}, {18, function(scan::kF1 + 6)},
    {19, function(scan::kF1 + 7)}, {20, function(scan::kF1 + 8)}, {21, function(scan::kF10)},
    {23, function(scan::kF11)},    {24, function(scan::kF12)},
};

// The cursor-block keys that have a Ctrl code.
struct ControlCode {
  unsigned char plain;
  unsigned char control;
};
constexpr ControlCode kControlCodes[] = {
    {scan::kLeft, scan::kCtrlLeft}, {scan::kRight, scan::kCtrlRight},
    {scan::kEnd, scan::kCtrlEnd},   {scan::kPageDown, scan::kCtrlPageDown},
    {scan::kHome, scan::kCtrlHome}, {scan::kPageUp, scan::kCtrlPageUp},
    {scan::kUp, scan::kCtrlUp},     {scan::kDown, scan::kCtrlDown},
};

// Finals that stand for a key only with no parameters.
struct PlainFinal {
  unsigned char final;
  unsigned char scanCode;
};
// rxvt: Esc [ a to d are Shift with the arrows, Esc O a to d Ctrl with them.
constexpr PlainFinal kRxvtShiftArrows[] = {
    {'a', scan::kUp}, {'b', scan::kDown}, {'c', scan::kRight}, {'d', scan::kLeft}};
constexpr PlainFinal kRxvtControlArrows[] = {
    {'a', scan::kCtrlUp}, {'b', scan::kCtrlDown}, {'c', scan::kCtrlRight}, {'d', scan::kCtrlLeft}};

// The keypad in application mode, Esc O and a final: the key it types.
struct KeypadFinal {
  unsigned char final;
  char typed;
};
constexpr KeypadFinal kKeypad[] = {
    {'M', key::kEnter}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'},         {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},         {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// Alt with a symbol; Alt with a digit from 1 to 9 is counted from kAlt1.
struct AltSymbol {
  unsigned char byte;
  unsigned char scanCode;
};
constexpr AltSymbol kAltSymbols[] = {
    {'0', scan::kAlt0},          {'-', scan::kAltMinus},      {'=', scan::kAltEquals},
    {0x7F, scan::kAltBackspace}, {0x08, scan::kAltBackspace},
};

// Shift with a cursor-block key gives the plain key; Ctrl gives the Ctrl codes the program knows.
constexpr TerminfoKey kTerminfoKeys[] = {
    {"khome", scan::kHome},         {"kend", scan::kEnd},        {"kpp", scan::kPageUp},
    {"knp", scan::kPageDown},       {"kcuu1", scan::kUp},        {"kcud1", scan::kDown},
    {"kcub1", scan::kLeft},         {"kcuf1", scan::kRight},     {"kich1", scan::kInsert},
    {"kdch1", scan::kDelete},       {"kf1", scan::kF1},          {"kf2", scan::kF1 + 1},
    {"kf3", scan::kF1 + 2},         {"kf4", scan::kF1 + 3},      {"kf5", scan::kF1 + 4},
    {"kf6", scan::kF1 + 5},         {"kf7", scan::kF1 + 6},      {"kf8", scan::kF1 + 7},
    {"kf9", scan::kF1 + 8},         {"kf10", scan::kF10},        {"kf11", scan::kF11},
    {"kf12", scan::kF12},           {"kcbt", scan::kShiftTab},   {"kHOM", scan::kHome},
    {"kEND", scan::kEnd},           {"kPRV", scan::kPageUp},     {"kNXT", scan::kPageDown},
    {"kLFT", scan::kLeft},          {"kRIT", scan::kRight},      {"kUP", scan::kUp},
    {"kDN", scan::kDown},           {"kIC", scan::kInsert},      {"kDC", scan::kDelete},
    {"kLFT5", scan::kCtrlLeft},     {"kRIT5", scan::kCtrlRight}, {"kEND5", scan::kCtrlEnd},
    {"kNXT5", scan::kCtrlPageDown}, {"kHOM5", scan::kCtrlHome},  {"kPRV5", scan::kCtrlPageUp},
    {"kUP5", scan::kCtrlUp},        {"kDN5", scan::kCtrlDown},
};

// The entry of `table` whose `field` is `value`, or null.
template <typename Entry, std::size_t count, typename Field, typename Value>
const Entry* entryFor(const Entry (&table)[count], Field Entry::*field, Value value) {
  const Entry* const found = std::ranges::find(table, value, field);
  return found == std::end(table) ? nullptr : &*found;
}

KeyValue keyWith(SequenceKey key, Modifier modifier) {
  if (key.kind == Kind::function) {
    return modifier == Modifier::none ? extendedKey(key.scanCode) : KeyValue{};
  }
  switch (modifier) {
    case Modifier::none:
    case Modifier::shift:
      return extendedKey(key.scanCode);
    case Modifier::control: {
      const ControlCode* code = entryFor(kControlCodes, &ControlCode::plain, key.scanCode);
      return code ? extendedKey(code->control) : KeyValue{};
    }
    case Modifier::other:
      break;
  }
  return {};
}

KeyValue letterKey(unsigned char final, Modifier modifier) {
  const LetterFinal* letter = entryFor(kLetterFinals, &LetterFinal::final, final);
  return letter ? keyWith(letter->key, modifier) : KeyValue{};
}

KeyValue numberedKey(int number, Modifier modifier) {
  const NumberedKey* numbered = entryFor(kNumberedKeys, &NumberedKey::number, number);
  return numbered ? keyWith(numbered->key, modifier) : KeyValue{};
}

// Numeric parameters separated by ';', -1 for an empty one; none when anything else is there
// (private markers, sub-parameters), as no key uses those.
std::optional<std::vector<int>> parseParameters(std::string_view text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  for (;;) {
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view field = text.substr(0, end);
    int value = -1;
    if (!field.empty()) {
      const auto [rest, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (error != std::errc{} || rest != field.data() + field.size()) return std::nullopt;
    }
    numbers.push_back(value);
    if (end == text.size()) return numbers;
    text.remove_prefix(end + 1);
  }
}

// The modifier of a letter-final key: the second parameter (Esc [ 1 ; 5 D), or a lone first
// one in the older form (Esc [ 5 D, Esc O 5 D).
Modifier letterModifier(const std::vector<int>& numbers) {
  if (numbers.size() >= 2) return numbers.size() == 2 ? modifierFrom(numbers[1]) : Modifier::other;
  return numbers.empty() ? Modifier::none : modifierFrom(numbers[0]);
}

}  // namespace

KeyValue csiKey(std::string_view parameters, unsigned char final) {
  const auto numbers = parseParameters(parameters);
  if (!numbers) return {};
  if (const PlainFinal* arrow = entryFor(kRxvtShiftArrows, &PlainFinal::final, final)) {
    return numbers->empty() ? extendedKey(arrow->scanCode) : KeyValue{};
  }
  const int first = numbers->empty() ? -1 : (*numbers)[0];
  switch (final) {
    case 'Z':
      return extendedKey(scan::kShiftTab);
    case '~':
      if (numbers->size() > 2) return {};
      return numberedKey(first, modifierFrom(numbers->size() == 2 ? (*numbers)[1] : 1));
    case '^':  // rxvt: Ctrl
      return numbers->size() == 1 ? numberedKey(first, Modifier::control) : KeyValue{};
    case '$':  // rxvt: Shift
      return numbers->size() == 1 ? numberedKey(first, Modifier::shift) : KeyValue{};
    default:
      return letterKey(final, letterModifier(*numbers));
  }
}

KeyValue ss3Key(std::string_view parameters, unsigned char final) {
  const auto numbers = parseParameters(parameters);
  if (!numbers) return {};
  if (numbers->empty()) {
    if (const PlainFinal* arrow = entryFor(kRxvtControlArrows, &PlainFinal::final, final)) {
      return extendedKey(arrow->scanCode);
    }
    if (const KeypadFinal* keypad = entryFor(kKeypad, &KeypadFinal::final, final)) {
      return characterKey(keypad->typed);
    }
  }
  return letterKey(final, letterModifier(*numbers));
}

KeyValue linuxFunctionKey(unsigned char final) {
  if (final < 'A' || final > 'E') return {};
  return extendedKey(static_cast<unsigned char>(scan::kF1 + (final - 'A')));
}

unsigned char altSymbolScanCode(unsigned char byte) {
  if (byte >= '1' && byte <= '9') return static_cast<unsigned char>(scan::kAlt1 + (byte - '1'));
  const AltSymbol* symbol = entryFor(kAltSymbols, &AltSymbol::byte, byte);
  return symbol ? symbol->scanCode : 0;
}

std::span<const TerminfoKey> terminfoKeys() {
  return kTerminfoKeys;
}

}  // namespace qm
