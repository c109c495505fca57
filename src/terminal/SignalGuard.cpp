/*
 * Gives the terminal back when a signal ends or suspends the process, and reports resizes and
 * resumes to ordinary code. The constructor fills one shared state and then installs the handlers,
 * which set atomic flags and write a byte to a pipe to wake whoever polls its read end;
 * takeEvents() then collects the flags. The inProgramMode flag lets just one party restore the
 * terminal. After a resume, programModeRestored() must set it again, or the next fatal signal
 * would leave the terminal as it is.
 */
#include "terminal/SignalGuard.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace qm {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kOtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};

// Everything the handlers touch: plain data set up before they are installed.
struct HandlerState {
  int ttyFd = -1;
  int wakeWrite = -1;
  // A fixed array, so that a handler needs no allocation and no string object to write it.
  char leave[512] = {};
  std::size_t leaveLength = 0;
  termios shellModes{};
  std::atomic<bool> inProgramMode{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> resumed{false};
  struct sigaction previous[NSIG] = {};
};
// A handler receives just the signal number, so its data has to be global; this serves one guard
// at a time.
HandlerState state;

// An atomic built on a lock could deadlock if a handler interrupted the code holding that lock.
static_assert(std::atomic<bool>::is_always_lock_free);

template <typename Action>
void forEachHandledSignal(Action action) {
  for (const int signal : kTerminationSignals)
    action(signal);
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

void wake() {
  const char byte = 0;
  if (::write(state.wakeWrite, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

void writeAll(int fd, const char* data, std::size_t length) {
  int attempts = 0;
  // The limit of 100 tries keeps a terminal that goes on answering EAGAIN from trapping the
  // handler.
  while (length > 0 && attempts++ < 100) {
    const ssize_t written = ::write(fd, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

// Async-signal-safe: writes the leave sequence and restores the modes, once.
bool leaveProgramMode() {
  if (!state.inProgramMode.exchange(false)) return false;
  writeAll(state.ttyFd, state.leave, state.leaveLength);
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

// Ends the process by the signal itself, so the parent sees the true cause. The signal is blocked
// while its handler runs, so raise() would leave it pending without the unblock. Should raise()
// return, the exit status follows the shell's custom: 143 for SIGTERM, which is 15.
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
  // Only the default action stops the process, so it is put in place for the raise() and the
  // handler comes back afterwards for the next suspend.
  setDisposition(SIGTSTP, SIG_DFL);
  unblock(SIGTSTP);
  ::raise(SIGTSTP);  // stops here until continued
  setDisposition(SIGTSTP, onSuspend);
  errno = savedErrno;
}

void onContinue(int) {
  // The write in wake() can change errno, and the interrupted code may be about to check its own.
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

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // While one handler runs, the others wait: no second restore can cut into the first.
  action.sa_mask = handledSignals();
  // Resizes and resumes are routine, so interrupted calls that can be restarted carry on instead
  // of failing with EINTR.
  action.sa_flags = (signal == SIGWINCH || signal == SIGCONT) ? SA_RESTART : 0;
  ::sigaction(signal, &action, &state.previous[signal]);
}

// A signal the program was started with ignored (nohup, a shell without job control) stays
// ignored.
void installUnlessIgnored(int signal, void (*handler)(int)) {
  struct sigaction current {};
  ::sigaction(signal, nullptr, &current);
  if (current.sa_handler == SIG_IGN) {
    // Saved although nothing is installed, because uninstall() writes this entry back as well.
    state.previous[signal] = current;
    return;
  }
  install(signal, handler);
}

}  // namespace

SignalGuard::SignalGuard(int ttyFd, const std::string& leaveSequence, const termios& shellModes) {
  int pipeEnds[2];
  // Non-blocking, so a handler cannot hang on a full pipe and drainWakeups() stops at an empty
  // one.
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = pipeEnds[0];
    state.wakeWrite = pipeEnds[1];
  }
  state.ttyFd = ttyFd;
  state.leaveLength = std::min(leaveSequence.size(), sizeof state.leave);
  std::memcpy(state.leave, leaveSequence.data(), state.leaveLength);
  state.shellModes = shellModes;
  state.resized = false;
  state.resumed = false;
  // Set before the first handler goes in: a signal may arrive straight after that and needs the
  // state complete.
  state.inProgramMode = true;

  for (const int signal : kTerminationSignals)
    installUnlessIgnored(signal, onFatalSignal);
  for (const int signal : kCrashSignals)
    install(signal, onFatalSignal);
  installUnlessIgnored(SIGTSTP, onSuspend);
  install(SIGCONT, onContinue);
  install(SIGWINCH, onResize);
  install(SIGPIPE, SIG_IGN);
  installed_ = true;
}

SignalGuard::~SignalGuard() {
  // The handlers must be gone before the pipe is closed, or one could write to a descriptor number
  // already reused.
  uninstall([] {});
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (state.wakeWrite >= 0) ::close(state.wakeWrite);
  state.wakeWrite = -1;
}

// Call this before takeEvents(): a signal in between then costs at most a spare wake-up, whereas
// the other order could swallow the byte of a new event.
void SignalGuard::drainWakeups() {
  char buffer[64];
  while (wakeRead_ >= 0 && ::read(wakeRead_, buffer, sizeof buffer) > 0) {
  }
}

SignalGuard::Events SignalGuard::takeEvents() {
  Events events;
  // Reading and clearing in one step loses no signal; several resizes since the last call count as
  // one.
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
  // Signals arriving during the hand-over wait until the old mask returns, and then meet the
  // earlier handlers with the terminal already given back.
  const sigset_t held = handledSignals();
  sigset_t previousMask;
  ::sigprocmask(SIG_BLOCK, &held, &previousMask);
  state.inProgramMode = false;
  giveBackTerminal();
  forEachHandledSignal([](int signal) {
    // SIGPIPE stays ignored: output to a closed pipe after the terminal is given back
    // should fail, not kill the program.
    if (signal != SIGPIPE) ::sigaction(signal, &state.previous[signal], nullptr);
  });
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace qm
