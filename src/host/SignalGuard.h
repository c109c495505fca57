#pragma once

#include <termios.h>

#include <functional>
#include <string>

namespace qm {

// The signal handling of a program that has taken over its terminal.
//
// Every signal whose default action ends the process (SIGTERM, SIGINT, SIGQUIT, SIGHUP, the
// unexpected ones such as SIGUSR1, SIGALRM or SIGXCPU, the real-time signals) and crashes
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) give the terminal back before the process ends:
// the original terminal modes and a precomputed leave sequence (cursor, attributes, keypad,
// alternate screen), written with async-signal-safe calls only and without waiting more than a
// moment for a terminal that takes no output. A hang-up exits with status 1, the others end the
// process by the signal's default action; those ignored when the program starts (but crashes)
// stay ignored. A stop from outside (SIGTSTP) gives the terminal back and stops; once it goes
// on, or at once when the stop could not happen, the main loop is told to take the terminal
// again. A continue or a resize is only noted and reported through a self-pipe, and the main
// loop does the terminal work. SIGPIPE is ignored.
//
// One guard exists at a time; it installs its handlers when constructed.
class SignalGuard {
public:
  SignalGuard(int ttyFd, std::string leaveSequence, const termios& shellModes);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Readable when a signal has left something for the main loop; see takeEvents().
  int wakeFd() const { return wakeRead_; }
  void drainWakeups();

  struct Events {
    bool resized = false;
    bool resumed = false;  // back from a stop: the terminal needs program mode again
  };
  Events takeEvents();
  // The main loop has put the terminal back in program mode after a stop.
  void programModeRestored();

  // Puts the signal dispositions back as they were, running `giveBackTerminal` first with the
  // handled signals held off, so that none can arrive while the terminal is half restored.
  // Those that came meanwhile are delivered afterwards with their original disposition.
  void uninstall(const std::function<void()>& giveBackTerminal);

private:
  std::string leave_;  // the leave sequence, whatever its length, for the handlers
  int wakeRead_ = -1;
  bool installed_ = false;
};

}  // namespace qm
