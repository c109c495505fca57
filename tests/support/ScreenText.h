#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/Screen.h"

namespace qm::test {

// The bytes of `row` from `column`, `length` cells long (to the end of the row by default).
std::string rowText(const Screen& screen, int row, int column = 1, int length = -1);
// The same row with trailing blanks removed.
std::string trimmedRow(const Screen& screen, int row);
// Every row of the screen, trailing blanks removed; element 0 is row 1.
std::vector<std::string> trimmedRows(const Screen& screen);
// The attribute byte of every cell in the run, or -1 if they differ.
int runAttribute(const Screen& screen, int row, int column, int length);
// Where `got` first differs from `want` (cursor, attribute, bells, then the cells row by row),
// said in words; empty when the two are the same.
std::string screenDifference(const Screen& want, const Screen& got);

}  // namespace qm::test
