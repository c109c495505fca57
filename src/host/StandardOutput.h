#pragma once

#include <string_view>

#include "app/TextSink.h"

namespace qm {

// Writes `text` whole to descriptor `fd`, retrying interrupted and partial writes; false, with
// the errno value of the write that failed in `error`, when one fails.
bool writeWhole(int fd, std::string_view text, int& error);

// The process's standard output: each text written whole, retrying interrupted and partial
// writes, or the errno value of the write that failed.
class StandardOutput : public TextSink {
public:
  bool write(std::string_view text, int& error) override;
};

}  // namespace qm
