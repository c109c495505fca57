// A bad sector for the end-to-end tests. Preloaded into the program (LD_PRELOAD), it makes every
// pread that would read the byte at file offset $QM_BAD_BYTE fail with EIO, as a disk with an
// unreadable sector there would; all other reads go through.

#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>

namespace {

using ReadAt = ssize_t (*)(int, void*, size_t, off_t);

long long badByte() {
  static const long long offset = [] {
    const char* text = std::getenv("QM_BAD_BYTE");
    return text != nullptr ? std::atoll(text) : -1LL;
  }();
  return offset;
}

ssize_t readUnlessBad(const char* name, int handle, void* into, size_t count, off_t offset) {
  const long long bad = badByte();
  if (bad >= offset && static_cast<unsigned long long>(bad - offset) < count) {
    errno = EIO;
    return -1;
  }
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
