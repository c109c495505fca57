#pragma once

#include <cstdint>
#include <string_view>

#include "console/Screen.h"

namespace qm {

// The printing rules of the text screen: how a string, a number or a tab lands on the cells.

// Prints `text` at the cursor. A string longer than the rest of the line starts a new line first
// (unless the cursor is in column 1, or a wrap is pending, which starts that line itself);
// the control bytes of ActingBytes.h act, all other bytes show their glyph.
void printText(Screen& screen, std::string_view text);

// Prints `text`, then starts a new line.
void printTextLine(Screen& screen, std::string_view text);

// Moves to `column` (1-80) by printing spaces; from past it, on the next row.
void tabToColumn(Screen& screen, int column);

// Prints `value` in the number form (see NumberForm.h), leaving the cursor behind it.
void printNumber(Screen& screen, double value);

// Prints a whole number in the same form.
void printWholeNumber(Screen& screen, std::int64_t value);

}  // namespace qm
