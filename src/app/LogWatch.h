#pragma once

#include <chrono>

namespace qm {

// Tells when a log may have changed: grown, shrunk, rewritten, or replaced by another file under
// its name (a purge that moves the log away and starts a new one, a restore). What changed is
// for the reader to find out, from the log's length and identity (FileSystem::identify); a wake
// may come when nothing did, never none when something did. Waiting costs nothing while the log
// stays as it is: the host is told of the changes (inotify), it does not look for them.
//
// A watch has a descriptor that turns readable when a change may have come, so that a wait for
// other things too (the keys of a terminal) can include it; or, where the host cannot be told
// (no inotify), none, and then the log is to be looked at every kLookInterval.
class LogWatch {
public:
  static constexpr std::chrono::milliseconds kLookInterval{1000};

  virtual ~LogWatch() = default;

  // The descriptor to poll for reading alongside others, -1 when there is none. Once it polls
  // readable, takeChanges() takes in what came.
  virtual int descriptor() const = 0;
  // Takes in what has come, without waiting: whether the log may have changed since the last
  // call (always true for a watch without a descriptor). Follows the name to a new file.
  virtual bool takeChanges() = 0;
  // Waits until the log may have changed (for a watch without a descriptor, kLookInterval);
  // false, with `error` an errno value, when the wait failed.
  virtual bool waitForChange(int& error) = 0;
  // 0 when the host tells the watch of the log's changes; otherwise the errno value of why it
  // could not (too many watches, say), and the watch only looks every kLookInterval.
  virtual int untoldBecause() const = 0;
};

}  // namespace qm
