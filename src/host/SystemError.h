#pragma once

#include <cstring>
#include <string>

#include "console/OutsideText.h"

namespace qm {

// The system's message for an errno value, made fit to be shown in a message of the program's.
inline std::string errorText(int error) {
  return escapeControls(std::strerror(error), localeEncoding());
}

}  // namespace qm
