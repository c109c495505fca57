#include "host/InotifyLogWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace qm {
namespace {

constexpr std::uint32_t kFileEvents =
    IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr std::uint32_t kDirectoryEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;
// The events that mean the file's watch no longer follows the file the name names.
constexpr std::uint32_t kFileGone = IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED;

int pollRetryingInterrupts(pollfd* descriptors, nfds_t count, int timeoutMs, int& error) {
  for (;;) {
    const int ready = ::poll(descriptors, count, timeoutMs);
    if (ready >= 0) return ready;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

// Looks every kLookInterval: nothing tells it of a change.
class LookingLogWatch : public LogWatch {
public:
  explicit LookingLogWatch(int why) : why_(why) {}

  int descriptor() const override { return -1; }
  bool takeChanges() override { return true; }
  bool waitForChange(int& error) override {
    return pollRetryingInterrupts(nullptr, 0, static_cast<int>(kLookInterval.count()), error) >= 0;
  }
  int untoldBecause() const override { return why_; }

private:
  int why_;
};

class InotifyLogWatch : public LogWatch {
public:
  InotifyLogWatch(int descriptor, const std::string& path) : descriptor_(descriptor), path_(path) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    // Without the directory's watch (no right to read it) a new file under the name is seen
    // only by the looks made while nothing is watched.
    directoryWatch_ = ::inotify_add_watch(descriptor_, directory.c_str(), kDirectoryEvents);
    watchFile();
  }
  InotifyLogWatch(const InotifyLogWatch&) = delete;
  InotifyLogWatch& operator=(const InotifyLogWatch&) = delete;
  ~InotifyLogWatch() override { ::close(descriptor_); }

  int descriptor() const override { return descriptor_; }

  bool takeChanges() override {
    bool changed = false;
    bool followName = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t got = ::read(descriptor_, events, sizeof events);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // EAGAIN: all taken in
      for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        inotify_event event{};
        std::memcpy(&event, events + at, sizeof event);
        const std::string_view name(events + at + sizeof event, event.len);
        at += sizeof event + event.len;
        // Events lost to a full queue may have been any of them.
        const bool overflow = (event.mask & IN_Q_OVERFLOW) != 0;
        const bool aboutTheName =
            event.wd == directoryWatch_ && name.substr(0, name.find('\0')) == name_;
        if (overflow || aboutTheName) {
          changed = followName = true;
        } else if (event.wd == fileWatch_) {
          changed = true;
          followName = followName || (event.mask & kFileGone) != 0;
        }
      }
    }
    if (followName) watchFile();
    return changed;
  }

  bool waitForChange(int& error) override {
    for (;;) {
      pollfd wait{descriptor_, POLLIN, 0};
      // With nothing watched (the file gone, its directory unreadable) only a look can tell.
      const bool watching = fileWatch_ >= 0 || directoryWatch_ >= 0;
      const int timeout = watching ? -1 : static_cast<int>(kLookInterval.count());
      const int ready = pollRetryingInterrupts(&wait, 1, timeout, error);
      if (ready < 0) return false;
      if (ready == 0) {
        watchFile();
        return true;
      }
      if (takeChanges()) return true;
    }
  }

  int untoldBecause() const override { return 0; }

private:
  // Watches the file the name names now; the watch of a file it no longer names goes.
  void watchFile() {
    const int watch = ::inotify_add_watch(descriptor_, path_.c_str(), kFileEvents);
    if (fileWatch_ >= 0 && fileWatch_ != watch) ::inotify_rm_watch(descriptor_, fileWatch_);
    fileWatch_ = watch;
  }

  int descriptor_;
  std::string path_;
  std::string name_;
  int directoryWatch_ = -1;
  int fileWatch_ = -1;
};

}  // namespace

std::unique_ptr<LogWatch> watchLog(const std::string& path) {
  const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor < 0) return std::make_unique<LookingLogWatch>(errno);
  return std::make_unique<InotifyLogWatch>(descriptor, path);
}

}  // namespace qm
