#include "codec/KeyDecoder.h"

#include "codec/Cp437.h"
#include "codec/KeySequences.h"

namespace qm {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kDel = 0x7F;
constexpr unsigned char kSt8 = 0x9C;  // ST, the string terminator, in its 8-bit form
// Long enough for every key a terminal sends; longer units are read to their end and dropped.
constexpr std::size_t kMaxUnitLength = 32;
// What is held after Esc P or Esc X until the string is known to end in its burst. Typing is
// never that fast: beyond this it is a string, and dropped like any other.
constexpr std::size_t kMaxHeldLength = 4096;

bool isLetter(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}
bool isParameterByte(unsigned char byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool isIntermediateByte(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool isFinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool onlyDigits(std::string_view text) {
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}
bool isUtf8Lead(unsigned char byte) {
  return byte >= 0xC2 && byte <= 0xF4;
}

// The byte that follows Esc in the 7-bit form of an 8-bit introducer (SS3, DCS, SOS, CSI, OSC,
// PM, APC; C1 control 0x80 + n is Esc and 0x40 + n), or 0 for any other character.
unsigned char sevenBitIntroducer(char32_t character) {
  switch (character) {
    case 0x8F:
    case 0x90:
    case 0x98:
    case 0x9B:
    case 0x9D:
    case 0x9E:
    case 0x9F:
      return static_cast<unsigned char>(character - 0x40);
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::addKeyString(std::string_view sequence, KeyValue key) {
  if (sequence.size() < 2 || sequence.front() != static_cast<char>(kEsc)) return;
  keyStrings_[std::string(sequence)] = std::move(key);
}

void KeyDecoder::feed(std::string_view bytes, TimePoint now) {
  expireIfDue(now);
  for (const char byte : bytes)
    take(static_cast<unsigned char>(byte));
  if (!bytes.empty()) lastByte_ = now;
}

KeyValue KeyDecoder::next(TimePoint now) {
  expireIfDue(now);
  if (keys_.empty()) return {};
  KeyValue key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::optional<KeyDecoder::TimePoint> KeyDecoder::deadline() const {
  // A character's bytes come together; only after an Esc does a broken one wait to be settled.
  if (state_ == State::ground || (state_ == State::utf8 && !escapeHeld_)) return std::nullopt;
  return lastByte_ + kEscapeDelay;
}

void KeyDecoder::clear() {
  escapeHeld_ = false;
  keys_.clear();
  dropUnit();
}

void KeyDecoder::expireIfDue(TimePoint now) {
  // Settling a string held after Esc P or Esc X decodes its bytes, which may leave a unit of
  // their own waiting, just as overdue.
  for (auto due = deadline(); due && now >= *due; due = deadline())
    settleTimedOut();
}

// Nothing more came: a lone Esc is the Esc key, Esc O, Esc P and Esc X are Alt with the letter
// (unless the terminal has a key of that string) and what was held after them typed keys, Esc
// [, Esc ], Esc _ and Esc ^ alone are Alt with the symbol, Esc and the start of a character is
// Alt with a key, and any other unfinished unit is dropped.
void KeyDecoder::settleTimedOut() {
  switch (state_) {
    case State::csi:
    case State::string:
      if (isBareIntroducer()) {
        finishAsAltSymbol();
      } else {
        dropUnit();
      }
      break;
    case State::utf8:
      state_ = State::ground;
      pushAltCharacter();
      break;
    case State::escape:
      push(characterKey(key::kEscape));
      dropUnit();
      break;
    case State::ss3:
      finishShortSs3();
      break;
    case State::dcsOrAltP:
      finishAsAltLetter();
      break;
    case State::letterString:
      finishLetterStringAsKeys();
      break;
    case State::letterStringEscape:
      finishLetterStringAsKeys();
      beginUnit(State::escape, kEsc);
      break;
    default:
      dropUnit();
      break;
  }
}

// NOLINTNEXTLINE(misc-no-recursion): see finishLetterStringAsKeys
void KeyDecoder::take(unsigned char byte) {
  while (!step(byte)) {
  }
}

// NOLINTNEXTLINE(misc-no-recursion): re-entered once at most, from finishLetterStringAsKeys
bool KeyDecoder::step(unsigned char byte) {
  switch (state_) {
    case State::ground:
      return stepGround(byte);
    case State::escape:
      return stepEscape(byte);
    case State::csi:
      return stepCsi(byte);
    case State::ss3:
      return stepSs3(byte);
    case State::linuxFunction:
      if (byte < 0x20 || byte >= kDel) {
        dropUnit();
        return false;
      }
      append(byte);
      finishUnit();
      return true;
    case State::x10Mouse:
      return stepMouse(byte);
    case State::dcsOrAltP:
      if (isParameterByte(byte) || isIntermediateByte(byte)) {
        state_ = State::string;
        return true;
      }
      if (isFinalByte(byte)) {
        state_ = State::letterString;
        held_.assign(1, static_cast<char>(byte));
        return true;
      }
      finishAsAltLetter();
      return false;
    case State::string:
    case State::stringEscape:
      return stepString(byte);
    case State::letterString:
    case State::letterStringEscape:
      return stepLetterString(byte);
    case State::utf8:
      return stepUtf8(byte);
  }
  return true;
}

bool KeyDecoder::stepGround(unsigned char byte) {
  if (byte == kEsc) {
    beginUnit(State::escape, byte);
  } else if (const unsigned char introducer = sevenBitIntroducer(byte); introducer != 0) {
    // No UTF-8 character begins with these bytes: they are the 8-bit form in either charset.
    beginEightBitUnit(introducer);
  } else if (byte == 0) {
    push(extendedKey(scan::kNul));
  } else if (byte == kDel) {
    push(characterKey(key::kBackspace));
  } else if (byte < 0x80) {
    push(characterKey(static_cast<char>(byte)));
  } else if (charset_ == Charset::latin1) {
    pushCharacter(byte);
  } else if (isUtf8Lead(byte)) {
    beginCharacter(byte);
  }
  // Any other byte from 128 up cannot start a UTF-8 character and is dropped.
  return true;
}

bool KeyDecoder::stepEscape(unsigned char byte) {
  switch (byte) {
    case '[':
      beginSequence(State::csi);
      break;
    case 'O':
      beginSequence(State::ss3);
      break;
    case 'P':
      state_ = State::dcsOrAltP;
      break;
    case ']':
    case '_':
    case '^':
      state_ = State::string;
      break;
    case kEsc:  // the first Esc may be Alt with the key whose sequence the second begins
      holdEscape();
      return true;
    default:
      return byte < 0x80 ? stepAltAscii(byte) : stepAltHigh(byte);
  }
  append(byte);
  return true;
}

// Esc and an ASCII byte that begins no sequence: Alt with that key, one key value.
bool KeyDecoder::stepAltAscii(unsigned char byte) {
  append(byte);
  if (byte == 'X') {  // SOS, or Alt-X (or the terminal's key of that string)
    state_ = State::letterString;
    held_.clear();
  } else if (keyStrings_.contains(unit_)) {
    finishUnit();
  } else if (isLetter(byte)) {
    finishAsAltLetter();
  } else if (byte == '\\') {
    dropUnit();  // ST, the end of a string whose start was taken as keys: no key
  } else {
    finishAsAltSymbol();
  }
  return true;
}

// Esc and a byte from 128 up: an 8-bit introducer, whose sequence this Esc is Alt for; the first
// byte of a UTF-8 character, Alt with whatever it turns out to be; or Alt with a character.
bool KeyDecoder::stepAltHigh(unsigned char byte) {
  if (const unsigned char introducer = sevenBitIntroducer(byte); introducer != 0) {
    holdEscape();
    beginEightBitUnit(introducer);
  } else if (charset_ == Charset::utf8 && isUtf8Lead(byte)) {
    holdEscape();
    beginCharacter(byte);
  } else {
    push(extendedKey(scan::kOtherKey));
    dropUnit();
  }
  return true;
}

bool KeyDecoder::stepCsi(unsigned char byte) {
  if (unit_.size() == 2 && byte == '[') {
    state_ = State::linuxFunction;
    append(byte);
  } else if (unit_.size() == 2 && byte == 'M') {
    state_ = State::x10Mouse;
    bytesLeft_ = 3;
  } else if (isParameterByte(byte) || isIntermediateByte(byte)) {
    append(byte);
    // rxvt ends its Shift keys (Esc [ 2 $) with '$', otherwise an intermediate byte.
    if (byte == '$' && unit_.size() > 3 &&
        onlyDigits(std::string_view(unit_).substr(2, unit_.size() - 3))) {
      finishUnit();
    }
  } else if (isFinalByte(byte)) {
    append(byte);
    finishUnit();
  } else {
    dropUnit();
    return false;
  }
  return true;
}

bool KeyDecoder::stepSs3(unsigned char byte) {
  if (isParameterByte(byte)) {
    append(byte);
  } else if (isFinalByte(byte)) {
    append(byte);
    finishUnit();
  } else {
    finishShortSs3();
    return false;
  }
  return true;
}

// Held, not yet dropped: the string counts as one only if its terminator comes in this burst.
// NOLINTNEXTLINE(misc-no-recursion): see finishLetterStringAsKeys
bool KeyDecoder::stepLetterString(unsigned char byte) {
  if (state_ == State::letterStringEscape) {
    if (byte == '\\') {
      dropUnit();
      return true;
    }
    finishLetterStringAsKeys();
    beginUnit(State::escape, kEsc);
    return false;
  }
  if (byte == kEsc) {
    state_ = State::letterStringEscape;
  } else if (endsString(byte)) {
    dropUnit();
  } else if (held_.size() < kMaxHeldLength) {
    held_.push_back(static_cast<char>(byte));
  } else {
    state_ = State::string;
    held_.clear();
  }
  return true;
}

// NOLINTNEXTLINE(misc-no-recursion): the held bytes hold no Esc, so they start no string again
void KeyDecoder::finishLetterStringAsKeys() {
  const std::string held = std::move(held_);
  finishAsAltLetter();
  for (const char byte : held)
    take(static_cast<unsigned char>(byte));
}

// Mode 1005 sends a coordinate above 95 as a UTF-8 character of two bytes, the X10 form as one
// byte: a lead byte followed by a continuation byte is taken as one field. (A plain X10 report
// at such columns and rows reads as one field short, and takes the next byte with it.)
bool KeyDecoder::stepMouse(unsigned char byte) {
  if (mouseLead_) {
    mouseLead_ = false;
    const bool continuation = (byte & 0xC0) == 0x80;
    endMouseField();
    if (continuation) return true;
    if (state_ != State::x10Mouse) return false;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    mouseLead_ = true;
  } else {
    endMouseField();
  }
  return true;
}

void KeyDecoder::endMouseField() {
  if (--bytesLeft_ == 0) dropUnit();
}

// String bodies are dropped unread: only their end matters.
bool KeyDecoder::stepString(unsigned char byte) {
  if (state_ == State::stringEscape) {
    dropUnit();
    if (byte == '\\') return true;
    // An Esc that is no string terminator begins a unit of its own.
    beginUnit(State::escape, kEsc);
    return false;
  }
  if (unit_.size() == 2) append(byte);  // no longer the introducer alone
  if (byte == kEsc) {
    state_ = State::stringEscape;
  } else if (endsString(byte)) {
    dropUnit();
  }
  return true;
}

// BEL, CAN, SUB, or ST in its 8-bit form: in Latin-1 the byte 9C; in UTF-8 the character U+009C
// or a byte 9C that is no part of a character, as the body's text may hold characters whose
// bytes include it.
bool KeyDecoder::endsString(unsigned char byte) {
  if (byte == kBel || byte == kCan || byte == kSub) return true;
  if (charset_ == Charset::latin1) return byte == kSt8;
  const bool continuation = (byte & 0xC0) == 0x80;
  if (continuation && bodyBytesLeft_ > 0) {
    const bool terminator = bodyLead_ == 0xC2 && byte == kSt8;
    --bodyBytesLeft_;
    bodyLead_ = 0;
    return terminator;
  }
  bodyBytesLeft_ = 0;
  if (isUtf8Lead(byte)) {
    bodyBytesLeft_ = continuationsAfter(byte);
    bodyLead_ = byte;
    return false;
  }
  return byte == kSt8;
}

bool KeyDecoder::stepUtf8(unsigned char byte) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::ground;
    if (escapeHeld_) pushAltCharacter();  // Alt with a broken character is still one key
    return false;
  }
  character_ = (character_ << 6) | (byte & 0x3F);
  if (--bytesLeft_ > 0) return true;
  state_ = State::ground;
  const bool surrogate = character_ >= 0xD800 && character_ <= 0xDFFF;
  const bool valid = character_ >= minimum_ && !surrogate && character_ <= 0x10FFFF;
  if (const unsigned char introducer = valid ? sevenBitIntroducer(character_) : 0;
      introducer != 0) {
    beginEightBitUnit(introducer);
  } else if (escapeHeld_) {
    pushAltCharacter();
  } else if (valid) {
    pushCharacter(character_);
  }
  return true;
}

int KeyDecoder::continuationsAfter(unsigned char lead) {
  return lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
}

void KeyDecoder::beginCharacter(unsigned char lead) {
  state_ = State::utf8;
  bytesLeft_ = continuationsAfter(lead);
  minimum_ = bytesLeft_ == 3 ? 0x10000 : bytesLeft_ == 2 ? 0x800 : 0x80;
  character_ = lead & (0x3F >> bytesLeft_);
}

// The unit that Esc and `introducer` begin, from its 8-bit form: the same unit, but a string
// whose introducer reads as Alt with a letter (DCS, SOS) is only a string, and SS3 alone no key.
void KeyDecoder::beginEightBitUnit(unsigned char introducer) {
  beginUnit(State::escape, kEsc);
  append(introducer);
  eightBit_ = true;
  if (introducer == '[') {
    beginSequence(State::csi);
  } else if (introducer == 'O') {
    beginSequence(State::ss3);
  } else {
    state_ = State::string;
  }
}

// A CSI or SS3 unit begins: an Esc held before it is Alt with whatever key it gives.
void KeyDecoder::beginSequence(State state) {
  state_ = state;
  altSequence_ = escapeHeld_;
  escapeHeld_ = false;
}

void KeyDecoder::beginUnit(State state, unsigned char byte) {
  state_ = state;
  unit_.assign(1, static_cast<char>(byte));
  overlong_ = false;
  mouseLead_ = false;
  eightBit_ = false;
  bodyBytesLeft_ = 0;
  bodyLead_ = 0;
}

void KeyDecoder::append(unsigned char byte) {
  if (unit_.size() < kMaxUnitLength) {
    unit_.push_back(static_cast<char>(byte));
  } else {
    overlong_ = true;
  }
}

void KeyDecoder::finishUnit() {
  KeyValue key;
  if (!overlong_) {
    if (const auto known = keyStrings_.find(unit_); known != keyStrings_.end()) {
      key = known->second;
    } else if (unit_.size() >= 3) {
      const auto introducer = static_cast<unsigned char>(unit_[1]);
      const auto final = static_cast<unsigned char>(unit_.back());
      const std::string_view parameters = std::string_view(unit_).substr(2, unit_.size() - 3);
      if (state_ == State::linuxFunction) {
        key = linuxFunctionKey(final);
      } else if (introducer == '[') {
        key = csiKey(parameters, final);
      } else if (introducer == 'O') {
        key = ss3Key(parameters, final);
      }
    }
  }
  push(std::move(key));
  dropUnit();
}

void KeyDecoder::finishAsAltLetter() {
  if (const auto known = keyStrings_.find(unit_); known != keyStrings_.end()) {
    push(known->second);
  } else {
    push(extendedKey(altLetterScanCode(unit_[1])));
  }
  dropUnit();
}

// Esc [, Esc ], Esc _ or Esc ^ typed, with nothing after it: no 8-bit introducer, no
// parameter or body byte (a string keeps its first one in the unit to tell).
bool KeyDecoder::isBareIntroducer() const {
  return unit_.size() == 2 && !eightBit_ &&
         std::string_view("[]_^").find(unit_[1]) != std::string_view::npos;
}

void KeyDecoder::finishAsAltSymbol() {
  const unsigned char code = altSymbolScanCode(static_cast<unsigned char>(unit_[1]));
  push(extendedKey(code != 0 ? code : scan::kOtherKey));
  dropUnit();
}

void KeyDecoder::finishShortSs3() {
  if (unit_.size() == 2 && !eightBit_) {
    finishAsAltLetter();
  } else {
    dropUnit();
  }
}

void KeyDecoder::dropUnit() {
  releaseHeldEscape();
  altSequence_ = false;  // the Esc before a sequence that gives no key goes with it
  state_ = State::ground;
  unit_.clear();
  held_.clear();
  overlong_ = false;
  mouseLead_ = false;
  eightBit_ = false;
  bodyBytesLeft_ = 0;
  bodyLead_ = 0;
}

void KeyDecoder::holdEscape() {
  releaseHeldEscape();
  escapeHeld_ = true;
}

// The Esc held before a unit that turned out to be no key's sequence is the Esc key, typed
// before whatever that unit gives.
void KeyDecoder::releaseHeldEscape() {
  if (!escapeHeld_) return;
  escapeHeld_ = false;
  enqueue(characterKey(key::kEscape));
}

void KeyDecoder::push(KeyValue key) {
  releaseHeldEscape();
  if (altSequence_ && !key.empty()) key = withAlt(key);
  altSequence_ = false;
  enqueue(std::move(key));
}

void KeyDecoder::pushAltCharacter() {
  escapeHeld_ = false;  // the Esc held is the Alt of this character
  push(extendedKey(scan::kOtherKey));
}

void KeyDecoder::enqueue(KeyValue key) {
  if (!key.empty() && keys_.size() < kMaxQueuedKeys) keys_.push_back(std::move(key));
}

// A typed character becomes its code page 437 byte. Characters the code page shows only as
// glyphs of control bytes (arrows, faces) are dropped: they would arrive as Esc, Enter and
// the like.
void KeyDecoder::pushCharacter(char32_t typed) {
  const auto byte = cp437::fromUnicode(typed);
  if (byte && *byte >= 0x80) push(characterKey(static_cast<char>(*byte)));
}

}  // namespace qm
