#pragma once

#include <string>
#include <string_view>

namespace qm {

// How the terminal reads the bytes written to it: UTF-8, or one byte to a character (the host
// tells which, from the locale).
enum class TextEncoding { utf8, singleByte };

// Text from outside the program (a terminal type, a path, a system message), made fit to be
// written to a terminal as part of a message: every control byte (C0, DEL, C1) and, in UTF-8,
// each byte of a C1 control or a format character (bidi controls such as U+202E, zero-width
// characters, the BOM: Unicode's Cf, and the line and paragraph separators) and every byte of
// no valid character becomes \xHH, a backslash becomes \\, the rest stays as it is. No byte of
// the result can start an escape sequence or move the cursor, and no character reorders or
// hides the text around it.
std::string escapeControls(std::string_view text, TextEncoding encoding);

// Text from outside (a path) as the inside of a JSON string, taken to be UTF-8: its characters
// as themselves, the quote and the backslash escaped, every control character (C0, DEL, C1) and
// format character (the same set escapeControls escapes) as a \u escape (a surrogate pair
// beyond U+FFFF), and each byte of no valid character as U+FFFD, so that the result is valid
// JSON whatever the bytes, and shown raw it reads as what it is.
std::string escapedForJson(std::string_view text);

}  // namespace qm
