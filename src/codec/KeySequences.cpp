#include "codec/KeySequences.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <vector>

namespace qm {
namespace {

// The modifiers held with a key, from an xterm-style parameter: 1 + Shift 1 + Alt 2 + Ctrl 4
// + Meta 8.
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool control = false;
  bool meta = false;
};

// None for a parameter that no terminal sends with a key.
std::optional<Modifiers> modifiersFrom(int parameter) {
  constexpr int kAllFour = 16;
  if (parameter <= 1) return Modifiers{};  // -1 (left out), 0 and 1: none
  if (parameter > kAllFour) return std::nullopt;
  const int held = parameter - 1;
  return Modifiers{(held & 1) != 0, (held & 2) != 0, (held & 4) != 0, (held & 8) != 0};
}

constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kControl{.control = true};
constexpr Modifiers kControlShift{.shift = true, .control = true};
constexpr Modifiers kAlt{.alt = true};

// The finals shared by CSI and SS3: Esc [ A, Esc O A, Esc [ 1 ; 5 A ...
struct LetterFinal {
  unsigned char final;
  unsigned char scanCode;
};
constexpr LetterFinal kLetterFinals[] = {
    {'A', scan::kUp},     {'B', scan::kDown},   {'C', scan::kRight}, {'D', scan::kLeft},
    {'H', scan::kHome},   {'F', scan::kEnd},    {'P', scan::kF1},    {'Q', scan::kF1 + 1},
    {'R', scan::kF1 + 2}, {'S', scan::kF1 + 3},
};

// The VT220 form Esc [ number ~ (and rxvt's ^, $ and @ endings): 1 and 7 are Home, 4 and 8 End.
// F13 to F20 (the Linux console and rxvt send them for Shift with F3 to F10) have no code of
// their own.
struct NumberedKey {
  int number;
  unsigned char scanCode;
};
constexpr NumberedKey kNumberedKeys[] = {
    {1, scan::kHome},      {2, scan::kInsert},    {3, scan::kDelete},    {4, scan::kEnd},
    {5, scan::kPageUp},    {6, scan::kPageDown},  {7, scan::kHome},      {8, scan::kEnd},
    {11, scan::kF1},       {12, scan::kF1 + 1},   {13, scan::kF1 + 2},   {14, scan::kF1 + 3},
    {15, scan::kF1 + 4},   {17, scan::kF1 + 5},   {18, scan::kF1 + 6},   {19, scan::kF1 + 7},
    {20, scan::kF1 + 8},   {21, scan::kF10},      {23, scan::kF11},      {24, scan::kF12},
    {25, scan::kOtherKey}, {26, scan::kOtherKey}, {28, scan::kOtherKey}, {29, scan::kOtherKey},
    {31, scan::kOtherKey}, {32, scan::kOtherKey}, {33, scan::kOtherKey}, {34, scan::kOtherKey},
};

// Every key a sequence may name with modifiers, and its codes with one modifier held. Shift
// with a cursor-block key gives the key itself (its Shift code is the plain one), so Shift adds
// nothing to the key's other modifiers either.
struct ModifiedCodes {
  unsigned char plain;
  unsigned char shift;
  unsigned char control;
  unsigned char alt;
};
constexpr ModifiedCodes kModifiedCodes[] = {
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kPageUp, scan::kPageUp, scan::kCtrlPageUp, scan::kAltPageUp},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kPageDown, scan::kPageDown, scan::kCtrlPageDown, scan::kAltPageDown},
    {scan::kInsert, scan::kInsert, scan::kCtrlInsert, scan::kAltInsert},
    {scan::kDelete, scan::kDelete, scan::kCtrlDelete, scan::kAltDelete},
    {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1},
    {scan::kF1 + 1, scan::kShiftF1 + 1, scan::kCtrlF1 + 1, scan::kAltF1 + 1},
    {scan::kF1 + 2, scan::kShiftF1 + 2, scan::kCtrlF1 + 2, scan::kAltF1 + 2},
    {scan::kF1 + 3, scan::kShiftF1 + 3, scan::kCtrlF1 + 3, scan::kAltF1 + 3},
    {scan::kF1 + 4, scan::kShiftF1 + 4, scan::kCtrlF1 + 4, scan::kAltF1 + 4},
    {scan::kF1 + 5, scan::kShiftF1 + 5, scan::kCtrlF1 + 5, scan::kAltF1 + 5},
    {scan::kF1 + 6, scan::kShiftF1 + 6, scan::kCtrlF1 + 6, scan::kAltF1 + 6},
    {scan::kF1 + 7, scan::kShiftF1 + 7, scan::kCtrlF1 + 7, scan::kAltF1 + 7},
    {scan::kF1 + 8, scan::kShiftF1 + 8, scan::kCtrlF1 + 8, scan::kAltF1 + 8},
    {scan::kF10, scan::kShiftF1 + 9, scan::kCtrlF1 + 9, scan::kAltF1 + 9},
    {scan::kF11, scan::kShiftF11, scan::kCtrlF11, scan::kAltF11},
    {scan::kF12, scan::kShiftF12, scan::kCtrlF12, scan::kAltF12},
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

// The key `plain` with the modifiers `held`: its code for one modifier, kOtherKey for a
// combination. A key with no codes for modifiers (kOtherKey) is the same with any.
KeyValue keyWith(unsigned char plain, Modifiers held) {
  const ModifiedCodes* codes = entryFor(kModifiedCodes, &ModifiedCodes::plain, plain);
  if (codes == nullptr) return extendedKey(plain);
  if (codes->shift == codes->plain) held.shift = false;
  const int count = int{held.shift} + int{held.alt} + int{held.control} + int{held.meta};
  if (count == 0) return extendedKey(plain);
  if (count > 1 || held.meta) return extendedKey(scan::kOtherKey);
  return extendedKey(held.shift ? codes->shift : held.control ? codes->control : codes->alt);
}

KeyValue letterKey(unsigned char final, std::optional<Modifiers> held) {
  const LetterFinal* letter = entryFor(kLetterFinals, &LetterFinal::final, final);
  return letter && held ? keyWith(letter->scanCode, *held) : KeyValue{};
}

KeyValue numberedKey(int number, std::optional<Modifiers> held) {
  const NumberedKey* numbered = entryFor(kNumberedKeys, &NumberedKey::number, number);
  return numbered && held ? keyWith(numbered->scanCode, *held) : KeyValue{};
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

// The modifiers of a letter-final key: the second parameter after a first of 1 (Esc [ 1 ; 5 D),
// or a lone first one in the older form (Esc [ 5 D, Esc O 5 D). Any other first number is no
// key (a cursor position report, Esc [ row ; column R).
std::optional<Modifiers> letterModifiers(const std::vector<int>& numbers) {
  switch (numbers.size()) {
    case 0:
      return Modifiers{};
    case 1:
      return modifiersFrom(numbers[0]);
    case 2:
      if (numbers[0] != -1 && numbers[0] != 1) return std::nullopt;
      return modifiersFrom(numbers[1]);
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyValue csiKey(std::string_view parameters, unsigned char final) {
  const auto numbers = parseParameters(parameters);
  if (!numbers) return {};
  if (const PlainFinal* arrow = entryFor(kRxvtShiftArrows, &PlainFinal::final, final)) {
    return numbers->empty() ? extendedKey(arrow->scanCode) : KeyValue{};
  }
  const int first = numbers->empty() ? -1 : (*numbers)[0];
  const bool lone = numbers->size() == 1;
  switch (final) {
    case 'Z':
      return extendedKey(scan::kShiftTab);
    case '~':
      if (numbers->size() > 2) return {};
      return numberedKey(first, modifiersFrom(numbers->size() == 2 ? (*numbers)[1] : 1));
    case '^':  // rxvt: Ctrl
      return lone ? numberedKey(first, kControl) : KeyValue{};
    case '$':  // rxvt: Shift
      return lone ? numberedKey(first, kShift) : KeyValue{};
    case '@':  // rxvt: Ctrl and Shift
      return lone ? numberedKey(first, kControlShift) : KeyValue{};
    default:
      return letterKey(final, letterModifiers(*numbers));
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
  return letterKey(final, letterModifiers(*numbers));
}

KeyValue linuxFunctionKey(unsigned char final) {
  if (final < 'A' || final > 'E') return {};
  return extendedKey(static_cast<unsigned char>(scan::kF1 + (final - 'A')));
}

KeyValue withAlt(const KeyValue& key) {
  const ModifiedCodes* codes =
      isExtended(key) ? entryFor(kModifiedCodes, &ModifiedCodes::plain, scanCodeOf(key)) : nullptr;
  return codes ? keyWith(codes->plain, kAlt) : extendedKey(scan::kOtherKey);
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
