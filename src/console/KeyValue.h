#pragma once

#include <string>
#include <string_view>

namespace qm {

// What one poll of the keyboard yields: empty when no key is waiting, one byte for an ordinary
// key (Esc is 27), or NUL followed by the scan code for a cursor-block or function key.
using KeyValue = std::string;

namespace scan {
inline constexpr unsigned char kHome = 71;
inline constexpr unsigned char kUp = 72;
inline constexpr unsigned char kPageUp = 73;
inline constexpr unsigned char kLeft = 75;
inline constexpr unsigned char kRight = 77;
inline constexpr unsigned char kEnd = 79;
inline constexpr unsigned char kDown = 80;
inline constexpr unsigned char kPageDown = 81;
inline constexpr unsigned char kInsert = 82;
inline constexpr unsigned char kDelete = 83;
inline constexpr unsigned char kF1 = 59;
inline constexpr unsigned char kF10 = 68;
inline constexpr unsigned char kF11 = 133;
inline constexpr unsigned char kF12 = 134;
inline constexpr unsigned char kShiftTab = 15;
inline constexpr unsigned char kCtrlLeft = 115;
inline constexpr unsigned char kCtrlRight = 116;
inline constexpr unsigned char kCtrlEnd = 117;
inline constexpr unsigned char kCtrlPageDown = 118;
inline constexpr unsigned char kCtrlHome = 119;
inline constexpr unsigned char kCtrlPageUp = 132;
inline constexpr unsigned char kCtrlUp = 141;
inline constexpr unsigned char kCtrlDown = 145;
inline constexpr unsigned char kCtrlInsert = 146;
inline constexpr unsigned char kCtrlDelete = 147;
// Alt with the cursor block.
inline constexpr unsigned char kAltHome = 151;
inline constexpr unsigned char kAltUp = 152;
inline constexpr unsigned char kAltPageUp = 153;
inline constexpr unsigned char kAltLeft = 155;
inline constexpr unsigned char kAltRight = 157;
inline constexpr unsigned char kAltEnd = 159;
inline constexpr unsigned char kAltDown = 160;
inline constexpr unsigned char kAltPageDown = 161;
inline constexpr unsigned char kAltInsert = 162;
inline constexpr unsigned char kAltDelete = 163;
// Shift, Ctrl and Alt with F1 to F10 run from these up; F11 and F12 have codes of their own.
inline constexpr unsigned char kShiftF1 = 84;
inline constexpr unsigned char kCtrlF1 = 94;
inline constexpr unsigned char kAltF1 = 104;
inline constexpr unsigned char kShiftF11 = 135;
inline constexpr unsigned char kShiftF12 = 136;
inline constexpr unsigned char kCtrlF11 = 137;
inline constexpr unsigned char kCtrlF12 = 138;
inline constexpr unsigned char kAltF11 = 139;
inline constexpr unsigned char kAltF12 = 140;
inline constexpr unsigned char kNul = 3;  // Ctrl-@ (Ctrl-Space)
// Alt with a digit or a symbol. Alt-1 to Alt-9 run from kAlt1 up, Alt-0 follows them.
inline constexpr unsigned char kAltBackspace = 14;
inline constexpr unsigned char kAlt1 = 120;
inline constexpr unsigned char kAlt0 = 129;
inline constexpr unsigned char kAltMinus = 130;
inline constexpr unsigned char kAltEquals = 131;
// A key that has no code of its own on the PC keyboard: Alt with a control key, with a symbol
// other than those above or with a character beyond ASCII, and a cursor-block or function key
// with a combination of modifiers (Ctrl and Alt, Meta). The keyboard never gives this code, so
// no mode takes it for a key it knows: it beeps where unknown keys beep and is ignored where
// function keys are.
inline constexpr unsigned char kOtherKey = 255;
}  // namespace scan

namespace key {
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kLineFeed = 10;  // Ctrl-Enter
inline constexpr char kEnter = 13;
inline constexpr char kEscape = 27;
inline constexpr char kCtrlC = 3;
}  // namespace key

inline KeyValue extendedKey(unsigned char scanCode) {
  return KeyValue{'\0', static_cast<char>(scanCode)};
}

inline bool isExtended(std::string_view key) {
  return key.size() == 2 && key[0] == '\0';
}

inline unsigned char scanCodeOf(std::string_view key) {
  return isExtended(key) ? static_cast<unsigned char>(key[1]) : 0;
}

// The scan code that Alt with a letter gives (the letter in either case), or 0 for no letter.
inline unsigned char altLetterScanCode(char letter) {
  static constexpr unsigned char kCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return kCodes[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kCodes[letter - 'A'];
  return 0;
}

}  // namespace qm
