#pragma once

#include <string_view>

#include "app/TextSink.h"

namespace qm {

// The process's standard output: each text written whole, retrying interrupted and partial
// writes, or the errno value of the write that failed.
class StandardOutput : public TextSink {
public:
  bool write(std::string_view text, int& error) override;
};

}  // namespace qm
