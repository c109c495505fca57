#pragma once

#include <termios.h>

#include <cstddef>
#include <span>

namespace qm {

// Keys typed while the program starts, before it has the terminal, wait in the terminal
// driver's queue with the input translation of the shell's modes already applied: with ICRNL,
// Enter waits there as a line feed. These let them be read as they were typed.

// Ends the input translation of `fd` and returns how many bytes were queued before: those went
// through the translation of `shellModes`, the ones after through none. Leaves the terminal
// with canonical input but no echo, no signals and no special characters, for the switch to
// raw mode that follows; 0 when the modes cannot be changed.
std::size_t endInputTranslation(int fd, const termios& shellModes);

// Turns bytes queued under the input flags `inputFlags` back into the keys typed.
void undoInputTranslation(std::span<char> bytes, tcflag_t inputFlags);

}  // namespace qm
