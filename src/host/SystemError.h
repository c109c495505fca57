#pragma once

#include <cstring>
#include <string>

#include "host/LocaleEncoding.h"

namespace qm {

// The system's message for an errno value, made fit to be shown in a message of the program's.
inline std::string errorText(int error) {
  return escapedForLocale(std::strerror(error));
}

}  // namespace qm
