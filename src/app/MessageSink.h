#pragma once

#include <string_view>

namespace qm {

// Where the command line's answers say what went wrong or is worth knowing: standard error in
// the program, one line each, behind the program's name, with outside text escaped there.
class MessageSink {
public:
  virtual ~MessageSink() = default;
  virtual void say(std::string_view message) = 0;
};

}  // namespace qm
