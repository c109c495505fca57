#pragma once

#include <span>
#include <string_view>

#include "console/KeyValue.h"

namespace qm {

// The keys that terminals send as escape sequences, and the terminfo names of their strings.
// Each function takes one whole unit as the key decoder has read it and gives its key value, or
// an empty one when the unit is no key (a report, a number no key has). A cursor-block or
// function key with modifiers gives its code for the one modifier held (Shift with a
// cursor-block key: the key itself), or kOtherKey for a combination.

// Esc [ parameters final, the parameters being the bytes between.
KeyValue csiKey(std::string_view parameters, unsigned char final);
// Esc O parameters final.
KeyValue ss3Key(std::string_view parameters, unsigned char final);
// Esc [ [ final: the Linux console's function keys.
KeyValue linuxFunctionKey(unsigned char final);
// The key a sequence gives with Alt held as well, as a terminal that sends Alt as an Esc before
// the key's sequence means it: the Alt code of a plain cursor-block or function key, kOtherKey
// for any other key.
KeyValue withAlt(const KeyValue& key);
// The scan code of Alt with a digit, '-', '=' or Backspace, which terminals send as Esc and the
// key; 0 for every other key.
unsigned char altSymbolScanCode(unsigned char byte);

// A terminfo key capability and the scan code its string gives.
struct TerminfoKey {
  const char* capability;
  unsigned char scanCode;
};
// The key capabilities the program reads: the cursor block, F1 to F12, Shift-Tab, and the
// cursor block with Shift (the plain key) and with Ctrl.
std::span<const TerminfoKey> terminfoKeys();

// An ordinary key: one byte.
inline KeyValue characterKey(char byte) {
  return KeyValue(1, byte);
}

}  // namespace qm
