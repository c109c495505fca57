#pragma once

#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

namespace qm {

// What the signal guard writes and sets to give the terminal back and to take it again.
struct TerminalHandover {
  std::string enter;       // into the program's screen: alternate screen, keypad mode, no cursor
  std::string leave;       // out of it, when a signal leaves no time for more
  std::string shapeReset;  // the terminal's own cursor shape: written first once it was changed
  termios shellModes{};    // the modes the terminal had
  termios programModes{};  // the modes the program reads and draws in
};

// The signal handling of a program that has taken over its terminal, and every change of the
// terminal's modes and screen, so that a signal always finds them as they are.
//
// The guard keeps what the program holds: the program's modes, its screen. Each is marked held
// before it is changed and given up only after it is put back, so that a signal that cuts in at
// any point gives back whatever may have changed. Every signal whose default action ends the
// process (SIGTERM, SIGINT, SIGQUIT, SIGHUP, the unexpected ones such as SIGUSR1, SIGALRM or
// SIGXCPU, the real-time signals, those between the standard ones and SIGRTMIN that the C library
// keeps for itself) and crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) give the terminal back
// before the process ends, with async-signal-safe calls only and without waiting more than a
// moment for a terminal that takes no output. A hang-up exits with status 1, the others end the
// process by the signal's default action; those ignored when the program starts (but crashes)
// stay ignored.
//
// A stop (SIGTSTP, SIGTTIN, SIGTTOU, from outside or from the program's own Ctrl-Z) gives the
// terminal back and stops the process; once it goes on in the foreground, or at once when the
// stop could not happen, the program's modes are set again and the main loop is told to enter
// its screen again (`takeEvents`). Back in the background, the terminal is left alone until the
// main loop stops the program again (`regainTerminal`). A continue or a resize is noted and
// reported through a self-pipe. SIGPIPE is ignored.
//
// One guard exists at a time; it installs its handlers when constructed.
class SignalGuard {
public:
  SignalGuard(int ttyFd, TerminalHandover handover);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // False when the guard could not be set up (no descriptors for its self-pipe); then
  // setUpError() is the errno value and no handler is installed.
  bool installed() const { return installed_; }
  int setUpError() const { return setUpError_; }

  // Puts the terminal in program mode: `changeModes`, which leaves it in the program's modes,
  // then the enter sequence. A program started in the background is first stopped until it is
  // in the foreground. Stops wait until the terminal is taken. False when it cannot be, the
  // program being in the background for good.
  bool takeTerminal(const std::function<void()>& changeModes);
  // After a resume: the program's modes and screen, taken again. In the background the program
  // is first stopped, as a terminal stops a process there that writes to it, until it is in the
  // foreground. Whether the program holds its screen afterwards; if not, it draws nothing.
  bool regainTerminal();
  // Whether the program's screen is on the terminal now.
  bool holdsTerminal() const;
  // Writes `text` whole while the program holds its screen, and nothing otherwise. A stop waits
  // until the write is done.
  void write(std::string_view text) const;
  // The program has changed the cursor's shape: the way out puts the terminal's own back.
  void cursorShapeChanged();
  // Stops the program's job, as the terminal does when the suspend character is typed.
  void suspendJob();
  // Gives the terminal back for good: `sequence` (the cursor-shape reset is put before it when
  // the shape was changed), written whole however long a terminal whose output is stopped makes
  // it wait, as every frame is, and the terminal's modes; then the signal dispositions as they
  // were. A stop waits until it is done; a signal that ends the program cuts the wait short, its
  // handler still installed, and gives the terminal back itself without waiting for long.
  void giveBack(const std::string& sequence);
  // The same with the leave sequence the signal handlers write.
  void giveBack() { giveBack(handover_.leave); }

  // Gives back at once whatever the program holds of the terminal, as a signal that ends the
  // program does: for a way out that has no time and no memory for more. Async-signal-safe.
  static void leaveAtOnce();

  // Readable when a signal has left something for the main loop; see takeEvents().
  int wakeFd() const { return wakeRead_; }
  void drainWakeups();

  struct Events {
    bool resized = false;
    bool resumed = false;  // back from a stop, or continued: regainTerminal(), then redraw
  };
  Events takeEvents();

private:
  TerminalHandover handover_;  // what the handlers write and set, whatever its length
  std::string leave_;          // the shape reset, then the leave sequence
  int wakeRead_ = -1;
  bool installed_ = false;
  int setUpError_ = 0;
};

}  // namespace qm
