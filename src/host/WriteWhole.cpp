#include "host/WriteWhole.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace qm {

bool writeWhole(int fd, std::string_view text, int& error) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace qm
