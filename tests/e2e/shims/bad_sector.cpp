// A bad sector for the end-to-end tests. Preloaded into the program (LD_PRELOAD), it makes every
// pread that would read the byte at file offset $QM_BAD_BYTE fail with EIO, as a disk with an
// unreadable sector there would, and every pread that would read the byte at $QM_STALL_BYTE
// wait until a signal ends the program, as a disk that stopped answering would; all other reads
// go through.

#include <dlfcn.h>
#include <poll.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>

namespace {

using ReadAt = ssize_t (*)(int, void*, size_t, off_t);

long long offsetNamed(const char* variable) {
  const char* text = std::getenv(variable);
  return text != nullptr ? std::atoll(text) : -1LL;
}

bool touches(long long byte, size_t count, off_t offset) {
  return byte >= offset && static_cast<unsigned long long>(byte - offset) < count;
}

ssize_t readUnlessBad(const char* name, int handle, void* into, size_t count, off_t offset) {
  static const long long bad = offsetNamed("QM_BAD_BYTE");
  static const long long stall = offsetNamed("QM_STALL_BYTE");
  if (touches(bad, count, offset)) {
    errno = EIO;
    return -1;
  }
  // A wait on nothing, which only a signal ends.
  while (touches(stall, count, offset))
    poll(nullptr, 0, -1);
  const auto next = reinterpret_cast<ReadAt>(dlsym(RTLD_NEXT, name));
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return next(handle, into, count, offset);
}

}  // namespace

extern "C" ssize_t pread(int handle, void* into, size_t count, off_t offset) {
  return readUnlessBad("pread", handle, into, count, offset);
}

extern "C" ssize_t pread64(int handle, void* into, size_t count, off_t offset) {
  return readUnlessBad("pread64", handle, into, count, offset);
}
