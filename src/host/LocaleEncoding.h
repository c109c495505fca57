#pragma once

#include <string>
#include <string_view>

#include "codec/OutsideText.h"

namespace qm {

// The encoding of the locale's character set (LC_CTYPE).
TextEncoding localeEncoding();

// Text from outside the program (a path, an argument, the system's words) escaped for a message
// in the locale's encoding (escapeControls).
std::string escapedForLocale(std::string_view text);

}  // namespace qm
