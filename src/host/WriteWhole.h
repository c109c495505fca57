#pragma once

#include <string_view>

namespace qm {

// Writes `text` whole to descriptor `fd`, retrying interrupted and partial writes; false, with
// the errno value of the write that failed in `error`, when one fails.
bool writeWhole(int fd, std::string_view text, int& error);

}  // namespace qm
