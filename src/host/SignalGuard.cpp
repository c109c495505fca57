#include "host/SignalGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <sys/syscall.h>
#include <time.h>  // NOLINT(modernize-deprecated-headers): clock_gettime is POSIX, not C++
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "host/WriteWhole.h"

namespace qm {
namespace {

// Every signal whose default action ends the process but those of crashes and those the C
// library keeps: the usual ways to end a program, and the ones nobody expects it to get (a
// CPU-time limit gives SIGXCPU).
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
// The signals whose default action stops the process (but SIGSTOP, which cannot be caught).
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kOtherSignals[] = {SIGCONT, SIGWINCH, SIGPIPE};

// How long a signal that ends the program waits for a terminal that takes no output: it must
// not keep the process from ending when the terminal has stopped reading (flow control, a stuck
// pane). The program's own ways out wait as long as it takes, a signal still ending them.
constexpr long kLeaveWaitNanoseconds = 200'000'000;

// What the program holds of the terminal, as bits.
constexpr int kModes = 1;
constexpr int kScreen = 2;

// Signals from 32 up to SIGRTMIN are kept by the C library for its threads (32 and 33 with
// glibc): its sigaction, sigaddset and sigprocmask refuse them, but a program that starts no
// thread gets them with their default action, which ends the process. They are handled through
// the kernel's own calls.
constexpr int kFirstLibrarySignal = 32;
constexpr int kMaxLibrarySignals = 8;

bool isLibrarySignal(int signal) {
  return signal >= kFirstLibrarySignal && signal < SIGRTMIN &&
         signal < kFirstLibrarySignal + kMaxLibrarySignals;
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
constexpr bool kHandlesLibrarySignals = true;
// The kernel's struct sigaction on these machines, with its 64-signal mask.
struct KernelAction {
  void (*handler)(int) = SIG_DFL;
  unsigned long flags = 0;
  void (*restorer)() = nullptr;
  std::uint64_t mask = 0;
};

bool kernelAction(int signal, const KernelAction* action, KernelAction* previous) {
  return ::syscall(SYS_rt_sigaction, signal, action, previous, sizeof(std::uint64_t)) == 0;
}

void unblockInKernel(int signal) {
  const std::uint64_t mask = std::uint64_t{1} << (signal - 1);
  ::syscall(SYS_rt_sigprocmask, SIG_UNBLOCK, &mask, nullptr, sizeof mask);
}
#else
constexpr bool kHandlesLibrarySignals = false;
struct KernelAction {
  void (*handler)(int) = SIG_DFL;
};
bool kernelAction(int, const KernelAction*, KernelAction*) {
  return false;
}
void unblockInKernel(int) {}
#endif

// Everything the handlers touch: plain data set up before they are installed.
struct HandlerState {
  int ttyFd = -1;
  int wakeWrite = -1;
  const char* leave = nullptr;  // the shape reset, then the leave sequence
  std::size_t leaveLength = 0;
  std::size_t shapeResetLength = 0;
  termios shellModes{};
  termios programModes{};
  std::atomic<int> wanted{0};   // what the program has taken: taken again after a stop
  std::atomic<int> holding{0};  // what is changed now, or about to be
  std::atomic<bool> shapeChanged{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> resumed{false};
  std::atomic<unsigned> continues{0};  // SIGCONTs received
  sigset_t handled{};                  // every signal the guard handles but the library's
  sigset_t jobControl{};               // the stops and the continue
  struct sigaction previous[NSIG] = {};
  struct sigaction ours[NSIG] = {};
  KernelAction libraryPrevious[kMaxLibrarySignals] = {};
  bool libraryInstalled[kMaxLibrarySignals] = {};
};
HandlerState state;

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

// The real-time signals end the process by default too.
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
  for (const int signal : kStopSignals)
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

sigset_t jobControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals)
    sigaddset(&set, signal);
  sigaddset(&set, SIGCONT);
  return set;
}

// Holds the signals of `set` off for its lifetime; those that come meanwhile are delivered at
// its end, under the dispositions then in force.
class HeldSignals {
public:
  explicit HeldSignals(const sigset_t& set) { ::sigprocmask(SIG_BLOCK, &set, &previousMask_); }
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

// Whether the terminal is the program's to use: its process group is the terminal's foreground
// one. A terminal that has none (hung up, gone) is not.
bool inForeground() {
  const pid_t group = ::tcgetpgrp(state.ttyFd);
  return group > 0 && group == ::getpgrp();
}

long nanosecondsSince(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec);
}

// Writes what the terminal takes until kLeaveWaitNanoseconds after `start` and gives up on the
// rest. Async-signal-safe.
void writeWithoutBlocking(const char* data, std::size_t length, const timespec& start) {
  const int fd = state.ttyFd;
  const int flags = ::fcntl(fd, F_GETFL);
  const bool blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (blocking) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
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

timespec startOfWait() {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  return start;
}

// Gives back what the program holds, then forgets it, so that a signal that cuts in meanwhile
// gives it back itself. A terminal that another job has in the foreground is left alone.
// Async-signal-safe.
void leaveProgramMode() {
  const int held = state.holding.load();
  if (held != 0 && inForeground()) {
    if ((held & kScreen) != 0) {
      const std::size_t skipped = state.shapeChanged.exchange(false) ? 0 : state.shapeResetLength;
      writeWithoutBlocking(state.leave + skipped, state.leaveLength - skipped, startOfWait());
    }
    if ((held & kModes) != 0) ::tcsetattr(state.ttyFd, TCSANOW, &state.shellModes);
  }
  state.holding = 0;
}

// Back from a stop, or continued: the program's modes again, if the program had taken them and
// the terminal is its own; its screen is the main loop's to enter. Async-signal-safe.
void takeProgramModes() {
  if ((state.wanted.load() & kModes) == 0) return;
  if (!inForeground()) {
    state.holding = 0;  // another job's terminal now
    return;
  }
  state.holding.fetch_or(kModes);
  ::tcsetattr(state.ttyFd, TCSANOW, &state.programModes);
}

void setDisposition(int signal, void (*handler)(int)) {
  if (isLibrarySignal(signal)) {
    KernelAction action{};
    action.handler = handler;
    kernelAction(signal, &action, nullptr);
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void unblock(int signal) {
  if (isLibrarySignal(signal)) {
    unblockInKernel(signal);
    return;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

[[noreturn]] void endBySignal(int signal) {
  setDisposition(signal, SIG_DFL);
  unblock(signal);
  ::kill(::getpid(), signal);
  ::_exit(128 + signal);
}

void onFatalSignal(int signal) {
  leaveProgramMode();
  if (signal == SIGHUP) ::_exit(1);  // the terminal is gone
  endBySignal(signal);
}

void onStop(int signal) {
  const int savedErrno = errno;
  leaveProgramMode();
  setDisposition(signal, SIG_DFL);
  unblock(signal);
  // Stops here until continued; or not at all when there is no job control to continue it (an
  // orphaned process group, as a pane's or a service's own command), where the stop is
  // discarded. Either way the program goes on and needs its terminal again at once.
  ::raise(signal);
  ::sigaction(signal, &state.ours[signal], nullptr);
  takeProgramModes();
  state.resumed = true;
  wake();
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  takeProgramModes();
  state.continues.fetch_add(1);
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
  state.ours[signal] = action;
}

// A signal the program was started with ignored (nohup, a shell without job control) stays
// ignored: its disposition is put back at once, before any such signal can be delivered.
void installUnlessIgnored(int signal, void (*handler)(int)) {
  install(signal, handler);
  if (state.previous[signal].sa_handler == SIG_IGN) {
    ::sigaction(signal, &state.previous[signal], nullptr);
  }
}

// The library's signals get the fatal handler as the C library would have set it: with the
// flags, the return path and the mask that it gave the kernel for SIGWINCH's handler.
void installLibrarySignals() {
  KernelAction model{};
  if (!kHandlesLibrarySignals || !kernelAction(SIGWINCH, nullptr, &model)) return;
  KernelAction action = model;
  action.handler = onFatalSignal;
#if defined(SA_RESTART) && (defined(__x86_64__) || defined(__aarch64__))
  action.flags &= ~static_cast<unsigned long>(SA_RESTART);
#endif
  for (int signal = kFirstLibrarySignal; isLibrarySignal(signal); ++signal) {
    const int slot = signal - kFirstLibrarySignal;
    KernelAction& previous = state.libraryPrevious[slot];
    state.libraryInstalled[slot] = kernelAction(signal, &action, &previous);
    if (state.libraryInstalled[slot] && previous.handler == SIG_IGN) {
      kernelAction(signal, &previous, nullptr);
    }
  }
}

void uninstallLibrarySignals() {
  for (int signal = kFirstLibrarySignal; isLibrarySignal(signal); ++signal) {
    const int slot = signal - kFirstLibrarySignal;
    if (state.libraryInstalled[slot]) kernelAction(signal, &state.libraryPrevious[slot], nullptr);
    state.libraryInstalled[slot] = false;
  }
}

// Stops the program, as the terminal stops a process of the background that writes to it,
// until it is in the foreground. False when no stop brings it there: a stop that cannot happen
// (an orphaned process group, SIGTTOU ignored), or a continue in the background.
bool stopUntilForeground() {
  if (inForeground()) return true;
  const unsigned continuesBefore = state.continues.load();
  ::raise(SIGTTOU);  // back once continued, the continue's handler run
  return state.continues.load() != continuesBefore && inForeground();
}

}  // namespace

SignalGuard::SignalGuard(int ttyFd, TerminalHandover handover)
    : handover_(std::move(handover)), leave_(handover_.shapeReset + handover_.leave) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    setUpError_ = errno;
    return;
  }
  wakeRead_ = pipeEnds[0];
  state.wakeWrite = pipeEnds[1];
  state.ttyFd = ttyFd;
  state.leave = leave_.data();
  state.leaveLength = leave_.size();
  state.shapeResetLength = handover_.shapeReset.size();
  state.shellModes = handover_.shellModes;
  state.programModes = handover_.programModes;
  state.wanted = 0;
  state.holding = 0;
  state.shapeChanged = false;
  state.resized = false;
  state.resumed = false;
  state.handled = handledSignals();
  state.jobControl = jobControlSignals();

  const HeldSignals held(state.handled);
  forEachTerminationSignal([](int signal) { installUnlessIgnored(signal, onFatalSignal); });
  for (const int signal : kCrashSignals)
    install(signal, onFatalSignal);
  for (const int signal : kStopSignals)
    installUnlessIgnored(signal, onStop);
  install(SIGCONT, onContinue);
  install(SIGWINCH, onResize);
  install(SIGPIPE, SIG_IGN);
  installLibrarySignals();
  installed_ = true;
}

SignalGuard::~SignalGuard() {
  giveBack(handover_.leave);
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (state.wakeWrite >= 0) ::close(state.wakeWrite);
  state.wakeWrite = -1;
}

bool SignalGuard::takeTerminal(const std::function<void()>& changeModes) {
  if (!installed_) return false;
  for (;;) {
    if (!stopUntilForeground()) return false;
    const HeldSignals held(state.jobControl);
    if (!inForeground()) continue;  // sent to the background again meanwhile
    state.wanted = kModes;
    state.holding = kModes;
    changeModes();
    state.wanted = kModes | kScreen;
    state.holding = kModes | kScreen;
    int error = 0;
    writeWhole(state.ttyFd, handover_.enter, error);
    return true;
  }
}

bool SignalGuard::regainTerminal() {
  if ((state.wanted.load() & kScreen) == 0) return false;
  if ((state.holding.load() & kModes) == 0) stopUntilForeground();
  state.resumed = false;  // what the stop just reported
  const HeldSignals held(state.jobControl);
  if ((state.holding.load() & kModes) == 0) takeProgramModes();
  if ((state.holding.load() & kModes) == 0) return false;
  if ((state.holding.fetch_or(kScreen) & kScreen) == 0) {
    int error = 0;
    writeWhole(state.ttyFd, handover_.enter, error);
  }
  return true;
}

bool SignalGuard::holdsTerminal() const {
  return (state.holding.load() & kScreen) != 0;
}

void SignalGuard::write(std::string_view text) const {
  const HeldSignals held(state.jobControl);
  if (!holdsTerminal()) return;
  // A write that fails is given up: there is nowhere to report it.
  int error = 0;
  writeWhole(state.ttyFd, text, error);
}

void SignalGuard::cursorShapeChanged() {
  state.shapeChanged = true;
}

void SignalGuard::suspendJob() {
  ::kill(0, SIGTSTP);
}

void SignalGuard::giveBack(const std::string& sequence) {
  if (!installed_) return;
  {
    const HeldSignals held(state.jobControl);
    state.wanted = 0;  // nothing is taken again from here on
    const int holding = state.holding.load();
    if (holding != 0 && inForeground()) {
      if ((holding & kScreen) != 0) {
        // A write that fails is given up: there is nowhere to report it. The flag goes only
        // once the reset is written, so that a signal that ends the wait still writes it.
        int error = 0;
        if (state.shapeChanged.load()) {
          writeWhole(state.ttyFd, handover_.shapeReset, error);
          state.shapeChanged = false;
        }
        writeWhole(state.ttyFd, sequence, error);
      }
      if ((holding & kModes) != 0) ::tcsetattr(state.ttyFd, TCSANOW, &state.shellModes);
    }
    state.holding = 0;
  }
  installed_ = false;
  const HeldSignals held(state.handled);
  forEachHandledSignal([](int signal) {
    // SIGPIPE stays ignored: output to a closed pipe after the terminal is given back
    // should fail, not kill the program.
    if (signal != SIGPIPE) ::sigaction(signal, &state.previous[signal], nullptr);
  });
  uninstallLibrarySignals();
}

void SignalGuard::leaveAtOnce() {
  leaveProgramMode();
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

}  // namespace qm
