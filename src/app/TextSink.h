#pragma once

#include <string_view>

namespace qm {

// Where --find writes its report: standard output in the program (the host's StandardOutput),
// a string in tests.
class TextSink {
public:
  virtual ~TextSink() = default;
  // False, with `error` an errno value, when the text could not be written.
  virtual bool write(std::string_view text, int& error) = 0;
};

}  // namespace qm
