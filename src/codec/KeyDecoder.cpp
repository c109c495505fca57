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
constexpr unsigned char kCsi8 = 0x9B;  // CSI in its 8-bit form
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
  if (state_ == State::ground || state_ == State::utf8) return std::nullopt;
  return lastByte_ + kEscapeDelay;
}

void KeyDecoder::clear() {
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
// (unless the terminal has a key of that string) and what was held after them typed keys, and
// any other unfinished unit is dropped.
void KeyDecoder::settleTimedOut() {
  switch (state_) {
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
  } else if (byte == kCsi8) {
    beginUnit(State::csi, kEsc);
    unit_.push_back('[');
  } else if (byte == 0) {
    push(extendedKey(scan::kNul));
  } else if (byte == kDel) {
    push(characterKey(key::kBackspace));
  } else if (byte < 0x80) {
    push(characterKey(static_cast<char>(byte)));
  } else if (charset_ == Charset::latin1) {
    pushCharacter(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::utf8;
    bytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    minimum_ = bytesLeft_ == 3 ? 0x10000 : bytesLeft_ == 2 ? 0x800 : 0x80;
    character_ = byte & (0x3F >> bytesLeft_);
  }
  // Any other byte from 128 up cannot start a UTF-8 character and is dropped.
  return true;
}

bool KeyDecoder::stepEscape(unsigned char byte) {
  switch (byte) {
    case '[':
      state_ = State::csi;
      break;
    case 'O':
      state_ = State::ss3;
      break;
    case 'P':
      state_ = State::dcsOrAltP;
      break;
    case ']':
    case '_':
    case '^':
      state_ = State::string;
      break;
    case kEsc:  // the first Esc stands alone; the second may begin a unit of its own
      push(characterKey(key::kEscape));
      return true;
    default:
      append(byte);
      if (byte == 'X') {  // SOS, or Alt-X (or the terminal's key of that string)
        state_ = State::letterString;
        held_.clear();
      } else if (keyStrings_.contains(unit_)) {
        finishUnit();
      } else if (isLetter(byte)) {
        finishAsAltLetter();
      } else if (const unsigned char code = altSymbolScanCode(byte); code != 0) {
        push(extendedKey(code));
        dropUnit();
      } else if (byte >= 0x20 && byte < 0x7F) {
        dropUnit();  // Alt with a key that has no key value: one dropped key, never an Esc
      } else {
        push(characterKey(key::kEscape));
        dropUnit();
        return false;
      }
      return true;
  }
  append(byte);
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
  } else if (byte == kBel || byte == kCan || byte == kSub) {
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
  if (byte == kEsc) {
    state_ = State::stringEscape;
  } else if (byte == kBel || byte == kCan || byte == kSub) {
    dropUnit();
  }
  return true;
}

bool KeyDecoder::stepUtf8(unsigned char byte) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::ground;
    return false;
  }
  character_ = (character_ << 6) | (byte & 0x3F);
  if (--bytesLeft_ > 0) return true;
  state_ = State::ground;
  const bool surrogate = character_ >= 0xD800 && character_ <= 0xDFFF;
  if (character_ >= minimum_ && !surrogate && character_ <= 0x10FFFF) pushCharacter(character_);
  return true;
}

void KeyDecoder::beginUnit(State state, unsigned char byte) {
  state_ = state;
  unit_.assign(1, static_cast<char>(byte));
  overlong_ = false;
  mouseLead_ = false;
}

void KeyDecoder::append(unsigned char byte) {
  if (unit_.size() < kMaxUnitLength) {
    unit_.push_back(static_cast<char>(byte));
  } else {
    overlong_ = true;
  }
}

void KeyDecoder::finishUnit() {
  if (!overlong_) {
    if (const auto known = keyStrings_.find(unit_); known != keyStrings_.end()) {
      push(known->second);
    } else if (unit_.size() >= 3) {
      const auto introducer = static_cast<unsigned char>(unit_[1]);
      const auto final = static_cast<unsigned char>(unit_.back());
      const std::string_view parameters = std::string_view(unit_).substr(2, unit_.size() - 3);
      if (state_ == State::linuxFunction) {
        push(linuxFunctionKey(final));
      } else if (introducer == '[') {
        push(csiKey(parameters, final));
      } else if (introducer == 'O') {
        push(ss3Key(parameters, final));
      }
    }
  }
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

void KeyDecoder::finishShortSs3() {
  if (unit_.size() == 2) {
    finishAsAltLetter();
  } else {
    dropUnit();
  }
}

void KeyDecoder::dropUnit() {
  state_ = State::ground;
  unit_.clear();
  held_.clear();
  overlong_ = false;
  mouseLead_ = false;
}

void KeyDecoder::push(KeyValue key) {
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
