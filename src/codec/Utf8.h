#pragma once

#include <string>

namespace qm {

// The UTF-8 bytes of one Unicode character.
std::string utf8Of(char32_t character);

}  // namespace qm
