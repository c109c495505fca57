#pragma once

#include <string>
#include <string_view>

namespace qm {

// How the terminal reads the bytes written to it: UTF-8, or one byte to a character (the host
// tells which, from the locale).
enum class TextEncoding { utf8, singleByte };

// Text from outside the program (a terminal type, a path, a system message), made fit to be
// written to a terminal as part of a message: every control byte (C0, DEL, C1; in UTF-8 also
// C1 as a character) and, in UTF-8, every byte of no valid character becomes \xHH, a backslash
// becomes \\, the rest stays as it is. No byte of the result can start an escape sequence or
// move the cursor.
std::string escapeControls(std::string_view text, TextEncoding encoding);

}  // namespace qm
