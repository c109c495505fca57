#include "host/PosixFileSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>

#include "host/InotifyLogWatch.h"

namespace qm {
namespace {

// Without O_NONBLOCK, opening a FIFO for reading would hang until a writer came, before
// regularFile could be asked about it.
constexpr int kOpenFlags = O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

int accessFlags(FileSystem::Access access) {
  switch (access) {
    case FileSystem::Access::readWrite:
      return O_RDWR;
    case FileSystem::Access::writeOnly:
      return O_WRONLY;
    case FileSystem::Access::readOnly:
      return O_RDONLY;
  }
  return O_RDONLY;
}

// Reads until `count` bytes are in or the end is reached, so that a short result always means
// the end; a read interrupted by a signal is made again. `readFrom(done)` reads, as read or
// pread does, into what is left from byte `done` on.
template <typename Read>
std::int64_t readWhole(std::size_t count, int& error, Read readFrom) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = readFrom(done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return -1;
    }
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

int openRetryingInterrupts(const std::string& path, int flags, mode_t mode, int& error) {
  for (;;) {
    const int handle = ::open(path.c_str(), flags, mode);
    if (handle >= 0) return handle;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

bool statusOf(int handle, struct stat& status, int& error) {
  if (::fstat(handle, &status) == 0) return true;
  error = errno;
  return false;
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

int PosixFileSystem::openExisting(const std::string& path, Access access, int& error) {
  return openRetryingInterrupts(path, accessFlags(access) | kOpenFlags, 0, error);
}

int PosixFileSystem::createEmpty(const std::string& path, int& error) {
  // O_EXCL makes an existing path fail with EEXIST, and the umask narrows 0666.
  return openRetryingInterrupts(path, O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666, error);
}

bool PosixFileSystem::kindOf(int handle, FileKind& kind, int& error) {
  struct stat status {};
  if (!statusOf(handle, status, error)) return false;
  kind = S_ISREG(status.st_mode)    ? FileKind::regular
         : S_ISFIFO(status.st_mode) ? FileKind::pipe
                                    : FileKind::other;
  return true;
}

bool PosixFileSystem::streamFrom(int handle, int& error) {
  const int flags = ::fcntl(handle, F_GETFL);
  if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    error = errno;
    return false;
  }
  // A FIFO opened for reading before any writer does not report a hang-up until a writer has
  // come, so that poll waits for the first one; a read would find the end at once.
  pollfd pipe{.fd = handle, .events = POLLIN, .revents = 0};
  for (;;) {
    if (::poll(&pipe, 1, -1) >= 0) return true;
    if (errno != EINTR) {
      error = errno;
      return false;
    }
  }
}

bool PosixFileSystem::length(int handle, std::uint64_t& bytes, int& error) {
  struct stat status {};
  if (!statusOf(handle, status, error)) return false;
  bytes = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);
  return true;
}

std::int64_t PosixFileSystem::readAt(int handle, std::uint64_t offset, std::byte* into,
                                     std::size_t count, int& error) {
  constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > kLastOffset || count > kLastOffset - offset) {
    error = EOVERFLOW;
    return -1;
  }
  // pread may return fewer bytes than asked before the end of the file.
  return readWhole(count, error, [&](std::size_t done) {
    return ::pread(handle, into + done, count - done, static_cast<off_t>(offset + done));
  });
}

std::int64_t PosixFileSystem::readNext(int handle, std::byte* into, std::size_t count, int& error) {
  // A pipe gives what it holds at each read, its end once the writer is done.
  return readWhole(count, error,
                   [&](std::size_t done) { return ::read(handle, into + done, count - done); });
}

int PosixFileSystem::standardInput() {
  return STDIN_FILENO;
}

void PosixFileSystem::close(int handle) {
  // Nothing was written through the handle, so a failing close loses nothing.
  ::close(handle);
}

std::unique_ptr<std::byte[]> PosixFileSystem::allocate(std::size_t bytes) {
  // Yields a null pointer when memory runs out instead of throwing; the bytes start uninitialized.
  return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[bytes]);
}

bool PosixFileSystem::identify(int handle, FileIdentity& identity, int& error) {
  struct stat status {};
  if (!statusOf(handle, status, error)) return false;
  identity = identityOf(status);
  return true;
}

bool PosixFileSystem::identifyPath(const std::string& path, FileIdentity& identity, int& error) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    error = errno;
    return false;
  }
  identity = identityOf(status);
  return true;
}

std::unique_ptr<LogWatch> PosixFileSystem::watch(const std::string& path, int& /*error*/) {
  return watchLog(path);
}

}  // namespace qm
