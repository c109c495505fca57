#include "host/SignalGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <time.h>    // NOLINT(modernize-deprecated-headers): clock_gettime is POSIX, not C++
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace qm {
namespace {

// Every signal whose default action ends the process but those of crashes: the usual ways to
// end a program, and the ones nobody expects it to get (a CPU-time limit gives SIGXCPU).
constexpr int kTerminationSignals[] = {
    SIGTERM,   SIGINT,  SIGQUIT, SIGHUP,  SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGSYS,  SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};

// How long the way out waits for a terminal that takes no output: it must not keep the process
// from ending when the terminal has stopped reading (flow control, a stuck pane).
constexpr long kLeaveWaitNanoseconds = 200'000'000;

// Everything the handlers touch: plain data set up before they are installed.
struct HandlerState {
  int ttyFd = -1;
  int wakeWrite = -1;
  const char* leave = nullptr;
  std::size_t leaveLength = 0;
  termios shellModes{};
  std::atomic<bool> inProgramMode{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> resumed{false};
  sigset_t handled{};  // every signal the guard handles
  struct sigaction previous[NSIG] = {};
};
HandlerState state;

static_assert(std::atomic<bool>::is_always_lock_free);

// The real-time signals end the process by default too; those the C library keeps for itself
// lie below SIGRTMIN.
template <typename Action>
void forEachTerminationSignal(Action action) {
  for (const int signal : kTerminationSignals)
    action(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
    action(signal);
}

template <typename Action>
void forEachHandledSignal(Action action) {
  forEachTerminationSignal(action);
  for (const int signal : kCrashSignals)
    action(signal);
  for (const int signal : kOtherSignals)
    action(signal);
}

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  forEachHandledSignal([&set](int signal) { sigaddset(&set, signal); });
  return set;
}

// Holds the handled signals off for its lifetime; those that come meanwhile are delivered at
// its end, under the dispositions then in force.
class HeldSignals {
public:
  HeldSignals() { ::sigprocmask(SIG_BLOCK, &state.handled, &previousMask_); }
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

private:
  sigset_t previousMask_{};
};

void wake() {
  const char byte = 0;
  if (::write(state.wakeWrite, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

long nanosecondsSince(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec);
}

// Writes what the terminal takes within kLeaveWaitNanoseconds and gives up on the rest.
void writeWithoutBlocking(int fd, const char* data, std::size_t length) {
  const int flags = ::fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (blocking) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno != EINTR && errno != EAGAIN) break;
    const long left = kLeaveWaitNanoseconds - nanosecondsSince(start);
    if (left <= 0) break;
    pollfd output{fd, POLLOUT, 0};
    ::poll(&output, 1, static_cast<int>(left / 1'000'000 + 1));
  }
  if (blocking) ::fcntl(fd, F_SETFL, flags);
}

// Async-signal-safe: writes the leave sequence and restores the modes, once.
bool leaveProgramMode() {
  if (!state.inProgramMode.exchange(false)) return false;
  writeWithoutBlocking(state.ttyFd, state.leave, state.leaveLength);
  ::tcsetattr(state.ttyFd, TCSANOW, &state.shellModes);
  return true;
}

void setDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

[[noreturn]] void endBySignal(int signal) {
  setDisposition(signal, SIG_DFL);
  unblock(signal);
  ::raise(signal);
  ::_exit(128 + signal);
}

void onFatalSignal(int signal) {
  leaveProgramMode();
  if (signal == SIGHUP) ::_exit(1);  // the terminal is gone
  endBySignal(signal);
}

void onSuspend(int) {
  const int savedErrno = errno;
  leaveProgramMode();
  setDisposition(SIGTSTP, SIG_DFL);
  unblock(SIGTSTP);
  // Stops here until continued; or not at all when there is no job control to continue it (an
  // orphaned process group, as a pane's or a service's own command), where the stop is
  // discarded. Either way the program goes on and needs its terminal again at once.
  ::raise(SIGTSTP);
  setDisposition(SIGTSTP, onSuspend);
  state.resumed = true;
  wake();
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  state.resumed = true;
  wake();
  errno = savedErrno;
}

void onResize(int) {
  const int savedErrno = errno;
  state.resized = true;
  wake();
  errno = savedErrno;
}

// Called with the handled signals held (HeldSignals), so that none meets a disposition
// between the old one and the new.
void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // While one handler runs, the others wait: no second restore can cut into the first.
  action.sa_mask = state.handled;
  action.sa_flags = (signal == SIGWINCH || signal == SIGCONT) ? SA_RESTART : 0;
  ::sigaction(signal, &action, &state.previous[signal]);
}

// A signal the program was started with ignored (nohup, a shell without job control) stays
// ignored: its disposition is put back at once, before any such signal can be delivered.
void installUnlessIgnored(int signal, void (*handler)(int)) {
  install(signal, handler);
  if (state.previous[signal].sa_handler == SIG_IGN) {
    ::sigaction(signal, &state.previous[signal], nullptr);
  }
}

}  // namespace

SignalGuard::SignalGuard(int ttyFd, std::string leaveSequence, const termios& shellModes)
    : leave_(std::move(leaveSequence)) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = pipeEnds[0];
    state.wakeWrite = pipeEnds[1];
  }
  state.ttyFd = ttyFd;
  state.leave = leave_.data();
  state.leaveLength = leave_.size();
  state.shellModes = shellModes;
  state.resized = false;
  state.resumed = false;
  state.inProgramMode = true;
  state.handled = handledSignals();

  const HeldSignals held;
  forEachTerminationSignal([](int signal) { installUnlessIgnored(signal, onFatalSignal); });
  for (const int signal : kCrashSignals)
    install(signal, onFatalSignal);
  installUnlessIgnored(SIGTSTP, onSuspend);
  install(SIGCONT, onContinue);
  install(SIGWINCH, onResize);
  install(SIGPIPE, SIG_IGN);
  installed_ = true;
}

SignalGuard::~SignalGuard() {
  uninstall([] {});
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (state.wakeWrite >= 0) ::close(state.wakeWrite);
  state.wakeWrite = -1;
}

void SignalGuard::drainWakeups() {
  char buffer[64];
  while (wakeRead_ >= 0 && ::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

SignalGuard::Events SignalGuard::takeEvents() {
  Events events;
  events.resized = state.resized.exchange(false);
  events.resumed = state.resumed.exchange(false);
  return events;
}

void SignalGuard::programModeRestored() {
  state.inProgramMode = true;
}

void SignalGuard::uninstall(const std::function<void()>& giveBackTerminal) {
  if (!installed_) return;
  installed_ = false;
  const HeldSignals held;
  state.inProgramMode = false;
  giveBackTerminal();
  forEachHandledSignal([](int signal) {
    // SIGPIPE stays ignored: output to a closed pipe after the terminal is given back
    // should fail, not kill the program.
    if (signal != SIGPIPE) ::sigaction(signal, &state.previous[signal], nullptr);
  });
}

}  // namespace qm
