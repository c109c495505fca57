#include "host/StandardOutput.h"

#include <unistd.h>

#include "host/WriteWhole.h"

namespace qm {

bool StandardOutput::write(std::string_view text, int& error) {
  return writeWhole(STDOUT_FILENO, text, error);
}

}  // namespace qm
