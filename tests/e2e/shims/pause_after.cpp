// A pause at one exact point of the program, for the end-to-end tests that send a signal there.
// Preloaded into the program (LD_PRELOAD), it counts the program's calls of tcsetattr; after the
// call numbered $QM_PAUSE_TCSETATTR (from 1), or, with $QM_PAUSE_THEN_WRITE set, after the first
// write to a terminal that follows it, it creates the file $QM_PAUSE_FILE and waits for a signal:
// one that is delivered there (its handler may end the process), or one that is held off there
// (then it returns, as if the signal had come at that very moment). Every other call goes
// through unchanged.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

long long envNumber(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoll(text) : 0;
}

enum class Stage { counting, awaitingWrite, done };

Stage stage = Stage::counting;
long long callsLeft = -1;

// The kernel's own set of pending signals: the C library's sigpending leaves some out.
bool signalPending() {
  std::uint64_t pending = 0;
  return ::syscall(SYS_rt_sigpending, &pending, sizeof pending) == 0 && pending != 0;
}

void pauseHere() {
  stage = Stage::done;
  const char* file = std::getenv("QM_PAUSE_FILE");
  if (file != nullptr) {
    const int marker = ::open(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (marker >= 0) ::close(marker);
  }
  const timespec step{0, 1'000'000};
  while (!signalPending()) {
    ::nanosleep(&step, nullptr);  // a signal delivered meanwhile cuts it short
  }
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int tcsetattr(int fd, int when, const termios* modes) {
  static const auto real = next<int (*)(int, int, const termios*)>("tcsetattr");
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const int saved = errno;
  const int result = real(fd, when, modes);
  const int error = errno;
  if (stage == Stage::counting) {
    if (callsLeft < 0) callsLeft = envNumber("QM_PAUSE_TCSETATTR");
    if (--callsLeft == 0) {
      if (envNumber("QM_PAUSE_THEN_WRITE") != 0) {
        stage = Stage::awaitingWrite;
      } else {
        pauseHere();
      }
    }
  }
  errno = result == 0 ? saved : error;
  return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* data, size_t count) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const ssize_t written = real(fd, data, count);
  if (stage == Stage::awaitingWrite && ::isatty(fd) != 0) {
    const int error = errno;
    pauseHere();
    errno = error;
  }
  return written;
}
