#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/KeyValue.h"

namespace qm {

// Turns the bytes a terminal sends into key values, in the order they were typed.
//
// Escape sequences are read as whole units (CSI, SS3, the Linux console's function keys, OSC,
// DCS, SOS, APC and PM strings, X10 mouse reports, their coordinates in UTF-8 too); a unit that
// is no key is dropped entirely. The 8-bit introducers (C1 controls: CSI 9B, SS3 8F, DCS 90,
// SOS 98, OSC 9D, PM 9E, APC 9F) and the 8-bit ST 9C that ends a string are read as their
// 7-bit forms, as raw bytes in either charset and as UTF-8 characters (C2 9B ...).
//
// Esc followed by anything that begins no sequence is Alt with that key: one key value, never
// Esc and the key (Alt with a letter, digit, '-', '=' or Backspace has its scan code; with any
// other byte or character, kOtherKey). Esc before a CSI or SS3 sequence (Esc Esc [ A, as rxvt
// sends Alt-Up) is Alt with its key, and is dropped with a sequence that gives none; Esc before
// anything else (a string, another Esc) is the Esc key. A DCS or SOS string whose introducer reads
// as Alt with a letter (Esc P q, Esc X) is dropped only when its terminator comes in the same
// burst, before a pause of kEscapeDelay; otherwise it was Alt with the letter, and what followed it
// is typed keys. Esc [, Esc ], Esc _ and Esc ^ that nothing follows for kEscapeDelay are Alt
// with the symbol, as Esc O and Esc P are Alt with the letter; any other unit cut short is
// dropped. An Esc that nothing follows for kEscapeDelay is the Esc key. At most
// kMaxQueuedKeys keys wait to be read; those that do not fit are dropped. The decoder reads no
// clock: bytes come with the time they arrived and keys are asked for with the time it is now.
class KeyDecoder {
public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kEscapeDelay{50};
  // Far more than anyone types ahead; a paste of megabytes must not take as many keys of memory.
  static constexpr std::size_t kMaxQueuedKeys = 4096;

  // How bytes from 128 up are read: UTF-8, or one Latin-1 character each.
  enum class Charset { utf8, latin1 };

  explicit KeyDecoder(Charset charset) : charset_(charset) {}

  // A terminal's own string for a key (from its terminfo entry); it takes precedence over the
  // built-in forms. Only strings that begin with Esc and form one escape unit are used.
  void addKeyString(std::string_view sequence, KeyValue key);

  void feed(std::string_view bytes, TimePoint now);
  // The next key value, or empty when none is complete by `now`.
  KeyValue next(TimePoint now);
  bool hasKey() const { return !keys_.empty(); }
  // When the unfinished escape unit now waiting will be settled; none when nothing waits.
  std::optional<TimePoint> deadline() const;
  // Drops every key and any unfinished unit.
  void clear();

private:
  enum class State {
    ground,
    escape,              // Esc
    csi,                 // Esc [ ...
    ss3,                 // Esc O ...
    linuxFunction,       // Esc [ [
    x10Mouse,            // Esc [ M and three fields of one byte, or two in UTF-8
    dcsOrAltP,           // Esc P: a device control string or Alt-P
    string,              // OSC, DCS, APC or PM body, up to BEL or ST
    stringEscape,        // Esc inside a string: ST or the end of it
    letterString,        // Esc P and a letter, or Esc X: a string, or Alt and typed keys
    letterStringEscape,  // Esc inside such a string
    utf8,                // inside a multi-byte character
  };

  // Takes one byte, stepping again while it ends a unit without belonging to it.
  void take(unsigned char byte);
  // Takes one byte; false when the byte ended a unit without belonging to it and must be
  // taken again from the ground state.
  bool step(unsigned char byte);
  bool stepGround(unsigned char byte);
  bool stepEscape(unsigned char byte);
  bool stepAltAscii(unsigned char byte);
  bool stepAltHigh(unsigned char byte);
  bool stepCsi(unsigned char byte);
  bool stepSs3(unsigned char byte);
  bool stepString(unsigned char byte);
  bool stepLetterString(unsigned char byte);
  bool stepMouse(unsigned char byte);
  bool stepUtf8(unsigned char byte);
  bool endsString(unsigned char byte);

  void expireIfDue(TimePoint now);
  void settleTimedOut();
  void beginUnit(State state, unsigned char byte);
  void beginEightBitUnit(unsigned char introducer);
  void beginSequence(State state);
  void beginCharacter(unsigned char lead);
  static int continuationsAfter(unsigned char lead);
  void append(unsigned char byte);
  // The unit in unit_ is complete: its key (terminfo first, then the built-in forms) if any.
  void finishUnit();
  void finishAsAltLetter();
  bool isBareIntroducer() const;
  // Esc and a byte that is no letter: Alt with it, the PC keyboard's code or else kOtherKey.
  void finishAsAltSymbol();
  // Esc O cut short: alone it is Alt-O, with parameters it is dropped.
  void finishShortSs3();
  // The string after Esc P or Esc X did not end in its burst: Alt with the letter, then the
  // bytes held since, decoded as keys.
  void finishLetterStringAsKeys();
  void endMouseField();
  void dropUnit();
  // An Esc came before the unit now beginning: it may be Alt for that unit's key.
  void holdEscape();
  void releaseHeldEscape();
  void push(KeyValue key);
  void pushAltCharacter();
  void enqueue(KeyValue key);
  void pushCharacter(char32_t typed);

  Charset charset_;
  std::unordered_map<std::string, KeyValue> keyStrings_;
  std::deque<KeyValue> keys_;

  State state_ = State::ground;
  std::string unit_;  // the bytes of the escape unit being read, up to kMaxUnitLength
  bool overlong_ = false;
  bool escapeHeld_ = false;   // an Esc before the unit being read, not yet a key
  bool altSequence_ = false;  // an Esc came before this CSI or SS3 unit: Alt with its key
  bool eightBit_ = false;     // the unit began with an 8-bit introducer
  TimePoint lastByte_{};
  std::string held_;            // the bytes after Esc P or Esc X, up to kMaxHeldLength
  int bytesLeft_ = 0;           // mouse report fields or UTF-8 continuation bytes still to come
  bool mouseLead_ = false;      // the field read last began a UTF-8 character
  char32_t character_ = 0;      // UTF-8 character being assembled
  char32_t minimum_ = 0;        // smallest value its length may encode
  int bodyBytesLeft_ = 0;       // continuation bytes still to come of a character in a string body
  unsigned char bodyLead_ = 0;  // the lead byte just read in a string body, if any
};

}  // namespace qm
